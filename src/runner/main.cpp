/*
 * Passes the process arguments to plindo_app_main and returns its result.
 */
#include "app_entry.h"

int main(int argc, char** argv)
{
    return plindo_app_main(argc, argv);
}
