// kruglauf-server: the score server of the online competition.
#include "server/ServerMain.h"

int main(int argc, char** argv) { return runServerMain(argc, argv); }
