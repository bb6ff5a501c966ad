#pragma once

#include <QString>

namespace pulso::common {

// A shared library loaded at run time by name or path (the database client libraries are
// named by the configuration, not linked at build time).
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

  // Returns false and keeps the loader's message in error() when the library cannot be loaded.
  bool load(const QString& nameOrPath);
  bool isLoaded() const { return handle_ != nullptr; }
  void* symbol(const char* name) const;
  const QString& error() const { return error_; }
  const QString& name() const { return name_; }

 private:
  void* handle_ = nullptr;
  QString name_;
  QString error_;
};

}  // namespace pulso::common
