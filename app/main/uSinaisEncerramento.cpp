#include "uSinaisEncerramento.h"

#include <QSocketNotifier>

#include <ibase.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeSinais[2] = {-1, -1};
// Set by the handler itself, so that work that runs no event loop (the making of a database) sees
// the signal at its next step.
volatile std::sig_atomic_t sinalChegou = 0;

void aoSinal(int ASinal)
{
    sinalChegou = 1;
    const int erro = errno;
    const char byte = char(ASinal);
    [[maybe_unused]] const ssize_t escrito = ::write(pipeSinais[1], &byte, 1);
    errno = erro;
}

void instalar(void (*ATratador)(int))
{
    struct sigaction acao {};
    acao.sa_handler = ATratador;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &acao, nullptr);
    sigaction(SIGINT, &acao, nullptr);
}

// The database client's own handler (installed when the engine first loads, and calling the
// handler it found in place) asks this before it shuts the engine down on a signal: while the
// program has its orderly end, the engine stays up, so that the end can close the database.
int confirmarDesligamento(const int AMotivo, const int, void *)
{
    return AMotivo == fb_shutrsn_signal && pipeSinais[1] >= 0 ? 1 : 0;
}

void recusarDesligamentoDoMotor()
{
    static const bool registrado = [] {
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, confirmarDesligamento, fb_shut_confirmation, nullptr);
        return true;
    }();
    (void)registrado;
}

} // namespace

TSinaisEncerramento::TSinaisEncerramento(std::function<void()> AAoReceber) : FAoReceber(std::move(AAoReceber))
{
    sinalChegou = 0;
    if (::pipe2(pipeSinais, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe the signals keep their default action
    FNotificador = new QSocketNotifier(pipeSinais[0], QSocketNotifier::Read, this);
    connect(FNotificador, &QSocketNotifier::activated, this, [this] { ler(); });
    recusarDesligamentoDoMotor();
    instalar(aoSinal);
}

TSinaisEncerramento::~TSinaisEncerramento()
{
    if (pipeSinais[0] < 0)
        return;
    instalar(SIG_DFL);
    delete FNotificador;
    ::close(pipeSinais[0]);
    ::close(pipeSinais[1]);
    pipeSinais[0] = pipeSinais[1] = -1;
}

bool TSinaisEncerramento::Recebido() const { return FRecebido || sinalChegou; }

void TSinaisEncerramento::Reinstalar()
{
    if (pipeSinais[1] >= 0)
        instalar(aoSinal);
}

void TSinaisEncerramento::ler()
{
    char bytes[16];
    bool algum = false;
    while (::read(pipeSinais[0], bytes, sizeof bytes) > 0)
        algum = true;
    if (!algum)
        return;
    FRecebido = true;
    if (FAoReceber)
        FAoReceber();
}
