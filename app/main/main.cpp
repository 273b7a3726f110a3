// The desktop program.
#include "UExcecoesManager.h"
#include "uPrograma.h"

int main(int argc, char *argv[])
{
    // ExecutarPrograma runs on an existing application object, so app is built first.
    TTarvikApplication app(argc, argv);
    return ExecutarPrograma();
}
