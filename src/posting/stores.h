#pragma once

#include <QList>

namespace pulso::pass {
struct PassContext;
}

namespace pulso::posting {

// The stores this copy of the service serves: for each row of the POS store list
// (CliVerifCGC, the active stores of the POS database), in its order, the ERP store with the
// same CNPJ, by its ERP code. That is the code the instance registry registers this copy for,
// and the code the pass posts a POS row's store (M00ZA) under; the POS list may know the same
// store by another code. A POS store the ERP does not know is served by no one here. Steps
// that scan the movement of every store keep to these.
QList<int> LojasAtendidas(pass::PassContext& ctx);

}  // namespace pulso::posting
