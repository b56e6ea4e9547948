/*
 * Exports the application library's entry point and forwards it to runPlindoApp().
 */
#include "app_entry.h"

#include "app/app_main.h"

int plindo_app_main(int argc, char** argv)
{
    return runPlindoApp(argc, argv);
}
