// The plate view: fit, zoom, pan, the cursor read-out and the repaint.
#include "view/plateview.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gl/gl_api.h"
#include "platform/rtl.h"
#include "view/gl_lists.h"
#include "view/main.h"

ViewWindow fit_window(const TMatriz& NOS, int32_t NNOS) {
    // The extremes start at 0: the origin is always inside the fitted window.
    double XMIND = 0, XMAXD = 0, YMIND = 0, YMAXD = 0;
    const int32_t count = std::min<int32_t>(NNOS, int32_t(NOS.size()));
    for (int32_t n = 0; n < count; ++n) {
        if (NOS[n].size() < 2) continue;
        if (NOS[n][0] > XMAXD) XMAXD = NOS[n][0];
        if (NOS[n][0] < XMIND) XMIND = NOS[n][0];
        if (NOS[n][1] > YMAXD) YMAXD = NOS[n][1];
        if (NOS[n][1] < YMIND) YMIND = NOS[n][1];
    }
    const double DX = std::fabs(XMAXD - XMIND);
    const double DY = std::fabs(YMAXD - YMIND);
    ViewWindow w;
    if (DX < DY) {
        const double DELTA = 0.05 * DY;
        const double c = ((YMAXD - YMIND) - (XMAXD - XMIND)) * 0.5;
        w.xmin = XMIND - c - DELTA;
        w.xmax = XMAXD + c + DELTA;
        w.ymin = YMIND - DELTA;
        w.ymax = YMAXD + DELTA;
    } else {
        const double DELTA = 0.05 * DX;
        const double c = ((XMAXD - XMIND) - (YMAXD - YMIND)) * 0.5;
        w.xmin = XMIND - DELTA;
        w.xmax = XMAXD + DELTA;
        w.ymin = YMIND - c - DELTA;
        w.ymax = YMAXD + c + DELTA;
    }
    return w;
}

bool window_loadable(const ViewWindow& w) {
    return std::isfinite(w.xmin) && std::isfinite(w.xmax) && std::isfinite(w.ymin) &&
           std::isfinite(w.ymax) && w.xmin != w.xmax && w.ymin != w.ymax;
}

void pixel_to_model(const ViewWindow& w, int width, int height, int X, int Y, double& x,
                    double& y) {
    const double AX = (w.xmax - w.xmin) / std::max(width, 1);
    const double AY = (w.ymin - w.ymax) / std::max(height, 1);
    x = X * AX + w.xmin;
    y = Y * AY + w.ymax;
}

// ---------------------------------------------------------------- TForm1: the view

namespace {

// Loads the orthographic projection of w (near and far at -1 and 1) and an identity
// model-view. A window that the projection would reject (no node yet: every edge 0)
// keeps the identity projection.
void load_window(const ViewWindow& w) {
    using namespace tgl;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (window_loadable(w)) glOrtho(w.xmin, w.xmax, w.ymin, w.ymax, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace

void TForm1::Desenho(TObject* Sender) {
    (void)Sender;
    using namespace tgl;
    // Outside the control's paint event a repaint is asked for and left to it: a
    // handler that drew here would replay every list twice, once now and once more in
    // the paint that presenting the frame queues. Headless (no context) it draws here.
    const bool context = GLArea1->MakeCurrent();
    if (context && !GLArea1->Painting()) {
        GLArea1->Invalidate();
        return;
    }
    glClearColor(0.86f, 0.86f, 0.86f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With no node the projection is still the identity and the view shows only its
    // background.
    if (model.NNOS > 0) {
        if (rbtGeometria->Checked()) glCallList(lists::slabs);
        if (rbtResultados->Checked()) glCallList(lists::colour_map);
        if (chkIDLajes->Checked() && rbtGeometria->Checked()) glCallList(lists::slab_names);
        if (rbtMalha->Checked()) glCallList(lists::mesh);
        if (chkVeiculoTipo->Checked()) glCallList(lists::vehicle);
        if (chkCContorno->Checked()) glCallList(lists::supports);
        if (chkCarregamento->Checked()) glCallList(lists::loads);
        if (chkNNos->Checked()) glCallList(lists::node_numbers);
        if (chkNElementos->Checked()) glCallList(lists::element_numbers);
        if (chkPMateriais->Checked()) glCallList(lists::material_labels);
        if (MOUSELCLICKED) glCallList(lists::zoom_rectangle);
    }
    GLArea1->SwapBuffers();
}

void TForm1::Escala() {
    const ViewWindow w = fit_window(model.NOS, model.NNOS);
    COORDXMIN = w.xmin;
    COORDXMAX = w.xmax;
    COORDYMIN = w.ymin;
    COORDYMAX = w.ymax;
    GLArea1->MakeCurrent();
    load_window(w);
}

ViewWindow TForm1::current_window() const {
    return {COORDXMIN, COORDXMAX, COORDYMIN, COORDYMAX};
}

void TForm1::glWrite(float X, float Y, const std::string& TEXTO) {
    // The raster position takes the current colour; the bitmaps keep their size in
    // pixels whatever the zoom. One call of the glyph lists for the whole text, relative
    // to the list base that the label list set (LabelCompilation).
    tgl::glRasterPos2f(X, Y);
    tgl::CallGlyphLists(TEXTO);
}

void TForm1::GLArea1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                              int Y) {
    (void)Sender;
    (void)Shift;
    double x, y;
    pixel_to_model(current_window(), GLArea1->Width(), GLArea1->Height(), X, Y, x, y);
    if (Button == mbLeft) MOUSELCLICKED = true;
    if (Button == mbRight) MOUSERCLICKED = true;
    MOUSEXMIN = x;
    MOUSEYMAX = y;
}

void TForm1::GLArea1MouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
    (void)Shift;
    using namespace tgl;
    // Mapped with the window as it was before a pan drag began.
    double x, y;
    pixel_to_model(current_window(), GLArea1->Width(), GLArea1->Height(), X, Y, x, y);
    txtPontoX->SetText(FormatFloat("0.000E+00", x));
    txtPontoY->SetText(FormatFloat("0.000E+00", y));
    GLArea1->MakeCurrent();
    if (MOUSELCLICKED) {
        ListCompilation list(lists::zoom_rectangle);
        glColor3f(0, 0, 1);
        Primitive loop(GL_LINE_LOOP);
        glVertex2d(MOUSEXMIN, MOUSEYMAX);
        glVertex2d(MOUSEXMIN, y);
        glVertex2d(x, y);
        glVertex2d(x, MOUSEYMAX);
    }
    if (MOUSERCLICKED) {
        // The picture follows the cursor; the window itself moves on the release.
        const double dx = x - MOUSEXMIN, dy = y - MOUSEYMAX;
        load_window({COORDXMIN - dx, COORDXMAX - dx, COORDYMIN - dy, COORDYMAX - dy});
    }
    Desenho(Sender);
}

void TForm1::GLArea1MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    (void)Shift;
    double x, y;
    pixel_to_model(current_window(), GLArea1->Width(), GLArea1->Height(), X, Y, x, y);
    MOUSEXMAX = x;
    MOUSEYMIN = y;
    if (Button == mbLeft) {
        COORDXMIN = MOUSEXMIN;
        COORDXMAX = MOUSEXMAX;
        COORDYMIN = MOUSEYMIN;
        COORDYMAX = MOUSEYMAX;
        GLArea1->MakeCurrent();
        // Only a drag to the right and downwards zooms; a click or any other drag fits.
        if (MOUSEXMIN < MOUSEXMAX && MOUSEYMIN < MOUSEYMAX)
            load_window(current_window());
        else
            Escala();
        tgl::glDeleteLists(lists::zoom_rectangle, 1);
        Desenho(Sender);
        MOUSELCLICKED = false;
    }
    if (Button == mbRight) {
        // The projection loaded by the last move already shows the moved window.
        COORDXMIN -= MOUSEXMAX - MOUSEXMIN;
        COORDXMAX -= MOUSEXMAX - MOUSEXMIN;
        COORDYMIN -= MOUSEYMIN - MOUSEYMAX;
        COORDYMAX -= MOUSEYMIN - MOUSEYMAX;
        MOUSERCLICKED = false;
    }
}
