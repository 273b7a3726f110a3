/*
 * Hands both forms of ShowProcess on to TFAguarde unchanged.
 */
#include "UFuncoes.h"

void TFuncoes::ShowProcess(const std::function<void()> &Proc, const QString &AMensagem)
{
    TFAguarde::ShowProcess(Proc, AMensagem);
}

void TFuncoes::ShowProcess(const TProcAguarde &Proc) { TFAguarde::ShowProcess(Proc); }
