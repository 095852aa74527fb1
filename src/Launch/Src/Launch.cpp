// Program entry: hands the real arguments to SDL's application runner.
#include <SDL3/SDL_main.h>

static int TarvexMain(int /*argc*/, char** /*argv*/)
{
    return 0;
}

int main(int argc, char** argv)
{
    return SDL_RunApp(argc, argv, TarvexMain, nullptr);
}
