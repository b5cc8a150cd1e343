// The Linux program's entry point. Like the Windows one, it takes no notice of its arguments.
#include <SDL.h>

#include "app/zul_main.h"

int main(int, char**) {
    const int exitCode = ZulMain();
    SDL_Quit();
    return exitCode;
}
