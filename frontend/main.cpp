#include "frontend/ProgramEntry.h"
#include "frontend/QtUserInterface.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    borvik::QtUserInterface ui;
    return borvik::RunBorvik(app);
}
