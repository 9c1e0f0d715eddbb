// The design-vehicle window: wheels, remove with fixed names, clear, the
// class-45 preset in every unit, the contact area's redraw.
#include "../support/app_fixture.h"
#include "model_helpers.h"

#include "view/gl_lists.h"

using namespace builders;
using namespace model_test;

namespace {

using Rows = std::vector<std::vector<std::string>>;

class Veiculo : public AppFixture {
  protected:
    // Fills the three wheel fields and clicks insert, as a user would.
    void Wheel(const char* x, const char* y, const char* load) {
        Form8->txtRodaX->SetText(x);
        Form8->txtRodaY->SetText(y);
        Form8->txtRodaCarga->SetText(load);
        Form8->btInserirVeiculo->Click();
    }
    TStringGrid* grid() const { return Form8->GridVeiculo; }
    // Returns one column of the data rows, from 1 to RowCount-2, which skips header row 0 and the
    // trailing blank row. For example, six wheels give RowCount 8, so r runs 1 to 6.
    std::vector<std::string> Column(int c) const {
        std::vector<std::string> v;
        for (int r = 1; r <= grid()->RowCount() - 2; ++r)
            v.push_back(grid()->Cells(c, r));
        return v;
    }
};

TEST_F(Veiculo, DefaultsAndHeader) {
    EXPECT_EQ(Form8->Left(), 830);
    EXPECT_EQ(Form8->Top(), 204);
    EXPECT_EQ(Form8->Position, poDesigned);
    EXPECT_EQ(Form8->txtAreaDeContato->Text(), "200");
    EXPECT_EQ(Form8->cmbComprimento->Text(), "mm");
    EXPECT_EQ(Form8->cmbForca->Text(), "N");
    EXPECT_EQ(Form8->txtCarDist->LabelCaption(), "Carregamento Distribuído:          ");
    EXPECT_EQ(Form8->btClasse45->Parent(), Form8->GBResultados1);
    EXPECT_EQ(Form8->GBResultados1->Parent(), Form8->GBProcedimentos1);
    // The header stays blank until the window is shown; Show writes the four captions.
    EXPECT_EQ(Row(grid(), 0), (std::vector<std::string>(4)));
    Form8->Show();
    EXPECT_EQ(Row(grid(), 0),
              (std::vector<std::string>{"   Roda", "      X", "      Y", "  Forca"}));
}

TEST_F(Veiculo, WheelsAreNamedAfterTheirRowAndNeedAllThreeFields) {
    // Wheels with any empty field are rejected without using up a name, so the third accepted
    // wheel is R3. "8,5" is stored exactly as typed.
    Wheel("1", "2", "3");
    Wheel("", "2", "3");
    Wheel("1", "", "3");
    Wheel("1", "2", "");
    Wheel("4", "5", "6");
    Wheel("7", "8,5", "9");
    EXPECT_EQ(DataRows(grid()),
              (Rows{{"R1", "1", "2", "3"}, {"R2", "4", "5", "6"}, {"R3", "7", "8,5", "9"}}));
    EXPECT_TRUE(TrailingRowBlank(grid()));
}

TEST_F(Veiculo, RemoveKeepsTheNamesInPlace) {
    Wheel("1", "1", "10");
    Wheel("2", "2", "20");
    Wheel("3", "3", "30");
    // Removing R2 renames the rows by position: the former R3 becomes R2 with its own values.
    grid()->SelectRow(2);
    Form8->btRemoverVeiculo->Click();
    EXPECT_EQ(DataRows(grid()), (Rows{{"R1", "1", "1", "10"}, {"R2", "3", "3", "30"}}));
    EXPECT_TRUE(TrailingRowBlank(grid()));

    // Removing the trailing blank row changes nothing: RowCount stays 4, that is header, two
    // wheels and the blank row.
    grid()->SelectRow(grid()->RowCount() - 1);
    Form8->btRemoverVeiculo->Click();
    EXPECT_EQ(grid()->RowCount(), 4);
    EXPECT_TRUE(TrailingRowBlank(grid()));
}

TEST_F(Veiculo, ClearEmptiesWheelsAndSidesAndKeepsAreaAndLoad) {
    Form8->Show();
    Form8->btClasse45->Click();
    Form8->txtAreaDeContato->SetText("350");
    // Clear empties the wheels and sides A and B but keeps the contact area and the distributed
    // load. Growing the grid to 8 rows afterwards proves the old cells were erased, not merely
    // hidden.
    Form8->btLimparVeiculo->Click();
    EXPECT_EQ(grid()->RowCount(), 2);
    EXPECT_TRUE(TrailingRowBlank(grid()));
    EXPECT_EQ(grid()->Cells(0, 0), "   Roda");
    EXPECT_EQ(Form8->txtVeiculoA->Text(), "");
    EXPECT_EQ(Form8->txtVeiculoB->Text(), "");
    EXPECT_EQ(Form8->txtAreaDeContato->Text(), "350");
    EXPECT_EQ(Form8->txtCarDist->Text(), "0.005");
    // The cells of the dropped rows are gone too: growing again shows blanks.
    grid()->SetRowCount(8);
    for (int r = 1; r < 8; ++r)
        EXPECT_EQ(Row(grid(), r), (std::vector<std::string>(4))) << r;
}

TEST_F(Veiculo, Class45PresetInEveryUnit) {
    struct Case {
        int length, force;
        const char *a, *b;
        std::vector<std::string> x, y;
        const char* load;
        const char* dist;
    };
    const std::vector<std::string> mm_x = {"1500", "1500", "3000", "3000", "4500", "4500"};
    const std::vector<std::string> mm_y = {"500", "2500", "500", "2500", "500", "2500"};
    const std::vector<std::string> cm_x = {"150", "150", "300", "300", "450", "450"};
    const std::vector<std::string> cm_y = {"50", "250", "50", "250", "50", "250"};
    const std::vector<std::string> m_x = {"1.5", "1.5", "3", "3", "4.5", "4.5"};
    const std::vector<std::string> m_y = {"0.5", "2.5", "0.5", "2.5", "0.5", "2.5"};
    // The fields are length-unit index, force-unit index, sides A and B, wheel coordinates, wheel
    // load and distributed load. Coordinates scale by 10 and then 100 across the length units,
    // while the distributed load scales by the square: 0.005, 0.5, 5000. Force unit 1 divides both
    // loads by 1000: 75000 becomes 75, and 0.005 becomes 0.000005.
    const std::vector<Case> cases = {
        {0, 0, "6000", "3000", mm_x, mm_y, "75000", "0.005"},
        {0, 1, "6000", "3000", mm_x, mm_y, "75", "0.000005"},
        {1, 0, "600", "300", cm_x, cm_y, "75000", "0.5"},
        {1, 1, "600", "300", cm_x, cm_y, "75", "0.0005"},
        {2, 0, "6", "3", m_x, m_y, "75000", "5000"},
        {2, 1, "6", "3", m_x, m_y, "75", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Form8->cmbComprimento->Items()[c.length] + " " +
                     Form8->cmbForca->Items()[c.force]);
        Form8->btLimparVeiculo->Click();
        Form8->cmbComprimento->UserSelect(c.length);
        Form8->cmbForca->UserSelect(c.force);
        Form8->btClasse45->Click();
        EXPECT_EQ(grid()->RowCount(), 8);
        EXPECT_EQ(Column(0), (std::vector<std::string>{"R1", "R2", "R3", "R4", "R5", "R6"}));
        EXPECT_EQ(Column(1), c.x);
        EXPECT_EQ(Column(2), c.y);
        EXPECT_EQ(Column(3), std::vector<std::string>(6, c.load));
        EXPECT_EQ(Form8->txtVeiculoA->Text(), c.a);
        EXPECT_EQ(Form8->txtVeiculoB->Text(), c.b);
        EXPECT_EQ(Form8->txtCarDist->Text(), c.dist);
        EXPECT_EQ(Form8->txtAreaDeContato->Text(), "200");
        EXPECT_TRUE(TrailingRowBlank(grid()));
    }
}

TEST_F(Veiculo, PresetReplacesWhateverTheTableHeld) {
    // One, six and nine earlier wheels are fewer than, equal to and more than the preset's six.
    // Each time the table ends at 8 rows holding only the preset.
    for (int n : {1, 6, 9}) {
        SCOPED_TRACE(n);
        Form8->btLimparVeiculo->Click();
        for (int i = 0; i < n; ++i)
            Wheel("9", "9", "9");
        Form8->btClasse45->Click();
        EXPECT_EQ(grid()->RowCount(), 8);
        EXPECT_EQ(Column(1),
                  (std::vector<std::string>{"1500", "1500", "3000", "3000", "4500", "4500"}));
        EXPECT_TRUE(TrailingRowBlank(grid()));
    }
}

TEST_F(Veiculo, PresetWritesDecimalsWithTheLocaleSeparator) {
    // With "," as separator the preset writes 1,5 and 0,005, not 1.5 and 0.005.
    SetDecimalSeparator(',');
    Form8->cmbComprimento->UserSelect(2);
    Form8->cmbForca->UserSelect(0);
    Form8->btClasse45->Click();
    EXPECT_EQ(Column(1), (std::vector<std::string>{"1,5", "1,5", "3", "3", "4,5", "4,5"}));
    EXPECT_EQ(Column(2), (std::vector<std::string>{"0,5", "2,5", "0,5", "2,5", "0,5", "2,5"}));
    Form8->cmbComprimento->UserSelect(0);
    Form8->btClasse45->Click();
    EXPECT_EQ(Form8->txtCarDist->Text(), "0,005");
}

TEST_F(Veiculo, PresetWithATypedUnitChangesNothing) {
    Wheel("1", "2", "3");
    Form8->txtVeiculoA->SetText("10");
    // Units typed instead of chosen from the list make the preset do nothing. The wheel, side A
    // and the empty distributed load all stay as they were.
    Form8->cmbComprimento->UserType("km");
    Form8->btClasse45->Click();
    Form8->cmbComprimento->UserSelect(1);
    Form8->cmbForca->UserType("tf");
    Form8->btClasse45->Click();
    EXPECT_EQ(DataRows(grid()), (Rows{{"R1", "1", "2", "3"}}));
    EXPECT_EQ(Form8->txtVeiculoA->Text(), "10");
    EXPECT_EQ(Form8->txtCarDist->Text(), "");
}

TEST_F(Veiculo, ButtonsRebuildTheVehicleAndOnlyTheAreaRepaints) {
    Form1->txtPosicaoVTX->SetText("0");
    Form1->txtPosicaoVTY->SetText("0");
    Form8->btClasse45->Click();
    {
        // The recorder captures GL calls within its scope. Both button blocks must rebuild the
        // vehicle list without a repaint; only editing the contact area does both.
        tgl::GlRecorder rec;
        Form8->btLimparVeiculo->Click(); // A and B now empty: no vehicle to draw
        Form8->btClasse45->Click();
        EXPECT_TRUE(Compiled(rec, lists::vehicle));
        EXPECT_FALSE(Repainted(rec));
    }
    {
        tgl::GlRecorder rec;
        Wheel("1", "1", "1");
        grid()->SelectRow(1);
        Form8->btRemoverVeiculo->Click();
        EXPECT_TRUE(Compiled(rec, lists::vehicle));
        EXPECT_FALSE(Repainted(rec));
    }
    tgl::GlRecorder rec;
    Form8->txtAreaDeContato->SetText("400");
    EXPECT_TRUE(Compiled(rec, lists::vehicle));
    EXPECT_TRUE(Repainted(rec));
}

} // namespace
