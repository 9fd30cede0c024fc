/*
 * Initializes the application, creates Form1, then runs until ExitCode is returned.
 */
#include "Unit1.h"

int main(int, char** argv)
{
    TApplication application;
    Application->Initialize(argv[0], NFGEN_APP_ID);
    Application->CreateForm(Form1);
    Application->Run();
    return Application->ExitCode;
}
