#include "Unit1.h"

int main(int, char** argv)
{
    TApplication application;
    Application->Initialize(argv[0]);
    Application->CreateForm(Form1);
    Application->Run();
    return Application->ExitCode;
}
