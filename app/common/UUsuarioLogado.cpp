/*
 * Keeps one login for the whole process behind a mutex, so threads can read and set it
 * concurrently.
 */
#include "UUsuarioLogado.h"

#include <mutex>

namespace {

std::mutex mutexLogin;
QString login;

} // namespace

QString TUsuarioLogado::Login()
{
    std::lock_guard lock(mutexLogin);
    return login;
}

void TUsuarioLogado::Definir(const QString &ALogin)
{
    std::lock_guard lock(mutexLogin);
    login = ALogin;
}
