/*
 * Builds the About window entirely in its constructor: a bevelled panel holding the centred name
 * and version labels above a small picture drawn once on an image canvas. The window has no
 * handlers.
 */
#include "model/sobre.h"

TForm7* Form7 = nullptr;

TForm7::TForm7() : TForm("Form7") {
    SetBounds(0, 0, 404, 591);
    Position = poScreenCenter;

    Panel1 = Create<TPanel>("Panel1", 16, 16, 371, 560);
    Panel1->BevelOuter = bvRaised;
    Panel1->BevelInner = bvLowered;

    // Every text is centred across the panel.
    ProductName = Panel1->Create<TLabel>("ProductName", 0, 8, 371, 36);
    ProductName->SetCaption("Tessaron");
    ProductName->Alignment = TLabel::taCenter;
    // With AutoSize off, the label keeps the panel's full 371-pixel width, which is what lets
    // taCenter centre its text.
    ProductName->AutoSize = false;
    {
        TFont f;
        f.Name = "MS Sans Serif";
        f.Height = 30;
        f.Style = fsBold;
        ProductName->SetFont(f);
    }
    Version = Panel1->Create<TLabel>("Version", 0, 48, 371, 20);
    Version->SetCaption("Versão 21");
    Version->Alignment = TLabel::taCenter;
    Version->AutoSize = false;
    {
        TFont f;
        f.Name = "MS Sans Serif";
        f.Height = 14;
        Version->SetFont(f);
    }

    // The picture: a sketch of a meshed slab, 131 x 91, inside a 144 x 111 frame.
    Frame = Panel1->Create<TShape>("Frame", 113, 80, 144, 111);
    Frame->Shape = stRectangle;
    Frame->SetBrushColor(clBtnFace);
    Image1 = Panel1->Create<TImage>("Image1", 120, 90, 131, 91);
    Image1->Proportional = true;
    Image1->Center = true;
    TCanvas& c = Image1->Canvas();
    c.Brush = TBrush{clWhite, bsSolid};
    c.FillRect(0, 0, 131, 91);
    c.Brush = TBrush{clSilver, bsSolid};
    c.Pen = TPen{clGray, 1};
    // A parallelogram: the bottom edge runs from x 8 to 112 at y 80, and the top edge, at y 12, is
    // shifted 12 to the right.
    c.Polygon({Point(8, 80), Point(112, 80), Point(124, 12), Point(20, 12)});
    c.Pen = TPen{clBlack, 1};
    c.Brush = TBrush{clRed, bsSolid};
    // Each ellipse call puts a small red dot, 4 pixels across, on one corner of the parallelogram.
    for (TPoint p : {Point(8, 80), Point(112, 80), Point(124, 12), Point(20, 12)})
        c.Ellipse(p.X - 2, p.Y - 2, p.X + 2, p.Y + 2);
}
