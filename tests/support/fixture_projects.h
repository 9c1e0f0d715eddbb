// The projects kept as fixtures under tests/data/, built through the windows as
// a user would type them. test_arquivo_fixtures.cpp saves them with the
// program's own "Salvar como" and compares with the checked-in files;
// tests/data/README.md describes each.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "support/builders.h"

namespace builders {

struct FixtureProject {
    const char* file;
    std::function<void()> build;
};

inline std::vector<FixtureProject> FixtureProjects() {
    return {
        {"laje_500x150_linear.txt",
         [] {
             // One slab 500 × 150, 10 × 10 linear elements (121 nodes, 100 elements), h 10.
             InsertDefaultSlab();
             MaterialOfSlab(0, "25000", "0.2");
             HardSimpleSupport(0);
             SpreadLoads("0", "99", "1");
         }},
        {"duas_lajes_quadratica.txt",
         [] {
             // Two slabs side by side, 8-node elements (661 nodes, 200 elements).
             Form3->rbtQIF->SetChecked(true);
             InsertDefaultSlab();
             InsertSlab({"500", "0", "1000", "0", "1000", "150", "500", "150"}, "10", "10", "12");
             MaterialOfSlab(0, "25000", "0.2");
             MaterialOfSlab(1, "30000", "0.2");
             SupportOnSide(0, kP1P2, true, false, false);
             SupportOnSide(1, kP1P2, true, false, false);
             SupportOnSide(1, kP2P3, true, false, false);
             SupportOnSide(0, kP3P4, true, false, false);
             SupportOnSide(1, kP3P4, true, false, false);
             SupportOnSide(0, kP4P1, true, false, false);
             SpreadLoads("0", "199", "1");
         }},
        {"carga_concentrada.txt",
         [] {
             // Square 10 × 10, 8 × 8 linear elements (81 nodes, 64 elements), h 0.01
             // (L/h = 1000), a unit point load on the centre node 40 at (5, 5).
             InsertSlab({"0", "0", "10", "0", "10", "10", "0", "10"}, "8", "8", "0.01");
             MaterialOfSlab(0, "30000000", "0.3");
             HardSimpleSupport(0);
             PointLoads("40", "40", "1", "0", "0");
         }},
        {"linhas_fora_da_malha.txt",
         [] {
             // Built on two slabs, then the second slab removed: the rows of its
             // elements and nodes stay in the tables, outside the mesh of the first.
             InsertDefaultSlab();
             InsertSlab({"500", "0", "1000", "0", "1000", "150", "500", "150"});
             MaterialOfSlab(0, "25000", "0.2");
             MaterialOfSlab(1, "25000", "0.2");
             SupportOnSide(0, kP4P1, true, false, false);
             SupportOnSide(1, kP2P3, true, false, false);
             PointLoads("60", "60", "-5", "1", "0");
             PointLoads("180", "180", "-5", "0", "2");
             PointLoads("-1", "-1", "3", "0", "0");
             SpreadLoads("95", "104", "2");
             Form2->GridLajes->SelectRow(2);
             Form2->btRemover->Click();
         }},
    };
}

} // namespace builders
