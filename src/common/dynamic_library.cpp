#include "common/dynamic_library.h"

#include <dlfcn.h>

#include <utility>

namespace pulso::common {

DynamicLibrary::~DynamicLibrary() {
  // Client libraries keep threads and at-exit handlers of their own; unloading them while
  // those may still run crashes at exit, so a loaded library stays for the process lifetime.
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      name_(std::move(other.name_)),
      error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  handle_ = std::exchange(other.handle_, nullptr);
  name_ = std::move(other.name_);
  error_ = std::move(other.error_);
  return *this;
}

bool DynamicLibrary::load(const QString& nameOrPath) {
  name_ = nameOrPath;
  error_.clear();
  handle_ = dlopen(nameOrPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* message = dlerror();
    error_ = message ? QString::fromLocal8Bit(message) : QStringLiteral("cannot load ") + nameOrPath;
    return false;
  }
  return true;
}

void* DynamicLibrary::symbol(const char* symbolName) const {
  return handle_ ? dlsym(handle_, symbolName) : nullptr;
}

}  // namespace pulso::common
