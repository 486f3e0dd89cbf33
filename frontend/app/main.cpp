/*
 * Starts the program by building the Qt application and keeping two front-end objects alive, then
 * returns whatever RunBorvik returns.
 */
#include "frontend/app/ProgramEntry.h"
#include "frontend/look/WindowPlacement.h"
#include "frontend/storeui/QtUserInterface.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    borvik::QtUserInterface ui;
    borvik::WindowsOnScreen onScreen;
    return borvik::RunBorvik(app);
}
