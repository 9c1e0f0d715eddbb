#include "model/opcoes.h"
#include "platform/rtl.h"
#include "view/main.h"

// Element set-up of the order ticked in the options window: 2 x 2 Gauss
// points for the 4-node element, 3 x 3 for the 8-node element, bending and
// transverse shear alike.
void TForm1::TipoDePlaca(TObject*) {
    PRECISAO = StrToFloat(Form3->txtPrecisao->Text());
    KAPPA = 5.0 / 6.0;
    if (Form3->rbtLIF->Checked()) {
        NGAUSS1 = 2;
        NGAUSS2 = 2;
    }
    if (Form3->rbtQIF->Checked()) {
        NGAUSS1 = 3;
        NGAUSS2 = 3;
    }
}
