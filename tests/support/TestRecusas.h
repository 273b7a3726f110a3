#pragma once
// The refusals a screen raises while an object of this class lives: the exception handler that
// the program would show them through (a box) records their messages instead, and the handler in
// force before comes back at the end.

#include "Tarvik.Exceptions.h"
#include "Tarvik.Core.Guard.h"

#include <QStringList>

class TRecusasGravadas {
public:
    TRecusasGravadas()
        : FAnterior(Tarvik::SetExceptionHandler([this](std::exception_ptr AErro) {
              try {
                  std::rethrow_exception(AErro);
              } catch (const Tarvik::Exception &e) {
                  FMensagens << e.Message();
              } catch (const std::exception &e) {
                  FMensagens << QString::fromUtf8(e.what());
              }
          }))
    {
    }
    ~TRecusasGravadas() { Tarvik::SetExceptionHandler(FAnterior); }
    TRecusasGravadas(const TRecusasGravadas &) = delete;
    TRecusasGravadas &operator=(const TRecusasGravadas &) = delete;

    const QStringList &Mensagens() const { return FMensagens; }
    void Limpar() { FMensagens.clear(); }

private:
    QStringList FMensagens;
    Tarvik::TExceptionHandler FAnterior;
};
