// The deck the benchmark programs measure: one square slab of div × div
// elements, supported on two opposite sides, under a load spread over every
// element, saved with the program's own "Salvar como".
#pragma once

#include <cstdio>
#include <string>

#include "model/Tessaron.h"
#include "platform/dialogs.h"
#include "support/builders.h"
#include "view/main.h"

namespace bench {

inline void save_deck(int div, bool quadratic, const std::string& file) {
    using namespace builders;
    CreateTessaronForms();
    UseQuadratic(quadratic);
    InsertRectangle(0, 0, 10, 10, div, div, 0.2);
    MaterialOfSlab(0, "30000000", "0.2");
    SupportOnSide(0, kP2P3, true, true, false);
    SupportOnSide(0, kP4P1, true, true, false);
    SpreadLoads(0, div * div - 1, "10");
    Headless().files.push_back(file);
    Form1->Salvarcomo1->Click();
    Headless().Take(); // the save dialog
    if (!Headless().boxes.empty()) std::printf("boxes: %s\n", Headless().Describe().c_str());
    DestroyTessaronForms();
}

} // namespace bench
