// Module Tessaron: the program's start-up.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Creates the eight windows in start-up order (Form1 main, Form2 slabs, Form3
// options, Form4 materials, Form5 supports, Form6 loads, Form7 About, Form8
// design vehicle) through Application->CreateForm, all hidden.
void CreateTessaronForms();
// Destroys them again and clears their globals.
void DestroyTessaronForms();

// The whole run: binds OpenGL from `opengl_file` and then GLUT from the first
// of `glut_files` that loads (on failure prints "Could not load OpenGL from
// <file>" or "Could not load Glut from <file>" to standard error and returns
// 1 before any window exists), masks every floating-point exception,
// initialises the toolkit (`init_toolkit` installs the desktop backend; empty
// for none), reads the decimal separator, creates the windows and runs the
// event loop until the main window closes. Returns the exit status.
int RunTessaron(const std::function<void()>& init_toolkit, const std::string& opengl_file,
                const std::vector<std::string>& glut_files);
// The same with the distribution's default library files.
int RunTessaron(const std::function<void()>& init_toolkit);
