#include "Unit1.h"

int main(int argc, char** argv)
{
    TApplication application;
    Application->Initialize(argc, argv);
    Application->CreateForm(Form1);
    Application->Run();
    return Application->ExitCode;
}
