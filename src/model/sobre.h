// Module sobre: the About window, shown modally at the first showing of the
// main window and by the menu "Sobre".
#pragma once

#include "platform/controls.h"

class TForm7 : public TForm {
  public:
    TForm7();

    TPanel* Panel1 = nullptr;
    TLabel* ProductName = nullptr; // "Tessaron"
    TLabel* Version = nullptr;     // "Versão 21"
    TShape* Frame = nullptr;       // frame around the picture
    TImage* Image1 = nullptr;
};

extern TForm7* Form7;
