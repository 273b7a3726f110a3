#include <QCoreApplication>
#include <QTextStream>

// The REST back end: its host and modules are registered here as they are built.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stderr) << "tarvik_server: nenhum módulo REST configurado.\n";
    return 1;
}
