#include "model/Tessaron.h"

#include <cstdio>

#include "model/carregamento.h"
#include "model/condicoescontorno.h"
#include "model/geometria.h"
#include "model/materiais.h"
#include "model/opcoes.h"
#include "model/sobre.h"
#include "model/veiculotipo.h"
#include "platform/controls.h"
#include "platform/gl/gl_binding.h"
#include "platform/gl/startup.h"
#include "platform/rtl.h"
#include "view/main.h"

void CreateTessaronForms() {
    Application->CreateForm(Form1);
    Application->CreateForm(Form2);
    Application->CreateForm(Form3);
    Application->CreateForm(Form4);
    Application->CreateForm(Form5);
    Application->CreateForm(Form6);
    Application->CreateForm(Form7);
    Application->CreateForm(Form8);
}

void DestroyTessaronForms() {
    Application->DestroyForms();
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    Form4 = nullptr;
    Form5 = nullptr;
    Form6 = nullptr;
    Form7 = nullptr;
    Form8 = nullptr;
}

int RunTessaron(const std::function<void()>& init_toolkit) {
    return RunTessaron(init_toolkit, tgl::kDefaultOpenGLFile, tgl::DefaultGlutFiles());
}

int RunTessaron(const std::function<void()>& init_toolkit, const std::string& opengl_file,
                const std::vector<std::string>& glut_files) {
    std::string error;
    if (!tgl::LoadOpenGL(opengl_file, error) || !tgl::LoadGlut(glut_files, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Every computation relies on this: a division by zero or an invalid
    // operation gives an infinity or a NaN, and nothing traps.
    MaskFloatingPointExceptions();

    Application->Scaled = true;
    if (init_toolkit) init_toolkit();
    Application->Initialize();
    // After the toolkit, which may have set the process locale itself: the
    // separator comes from the user's locale, printf-style output stays "C".
    InitLocaleFromEnvironment();

    CreateTessaronForms();
    Application->Run();
    DestroyTessaronForms();
    return 0;
}
