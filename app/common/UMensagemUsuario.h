#pragma once
// Messages for the user from code that has no widgets (services, batch runs): a kind and a text.
// The desktop shell sends them to its message boxes; tests record them. Without a receiver the
// message goes to the debug output, so nothing is lost in silence.

#include <QString>

#include <functional>
#include <vector>

enum class TTipoMensagem { Aviso, Erro, Informacao };

// A message as a service composes it, for a screen to show or to send.
struct TMensagem {
    TTipoMensagem Tipo;
    QString Texto;
    bool operator==(const TMensagem &) const = default;
};

class TMensagemUsuario {
public:
    using TReceptor = std::function<void(TTipoMensagem, const QString &)>;

    // Replaces the receiver of the process; answers the one it replaces.
    static TReceptor DefinirReceptor(TReceptor AReceptor);
    static void Enviar(TTipoMensagem ATipo, const QString &ATexto);
    static void Enviar(const TMensagem &AMensagem) { Enviar(AMensagem.Tipo, AMensagem.Texto); }
    static void Aviso(const QString &ATexto) { Enviar(TTipoMensagem::Aviso, ATexto); }
    static void Erro(const QString &ATexto) { Enviar(TTipoMensagem::Erro, ATexto); }
    static void Informacao(const QString &ATexto) { Enviar(TTipoMensagem::Informacao, ATexto); }
};

// Receives the messages while it lives and gives the previous receiver back at its end.
class TGravadorMensagens {
public:
    using TMensagem = ::TMensagem;

    TGravadorMensagens();
    ~TGravadorMensagens();
    TGravadorMensagens(const TGravadorMensagens &) = delete;
    TGravadorMensagens &operator=(const TGravadorMensagens &) = delete;

    const std::vector<TMensagem> &Mensagens() const { return FMensagens; }
    void Limpar() { FMensagens.clear(); }

private:
    std::vector<TMensagem> FMensagens;
    TMensagemUsuario::TReceptor FAnterior;
};
