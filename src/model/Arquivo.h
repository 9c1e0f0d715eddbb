// Module Arquivo: the project file and the four project operations of the
// menu "Arquivo". A project is the element order and the five input tables;
// the main window's caption is its marker ("Novo": no file; otherwise the
// file's path).
#pragma once

#include <string>
#include <vector>

#include "platform/controls.h"

void NOVO(TObject* Sender);
void ABRIR(TObject* Sender);
void SALVARCOMO(TObject* Sender);
void SALVAR(TObject* Sender);
