/*
 * Disables the code editor during an edit, after the base has set the other controls.
 */
#include "UFCadTabelaCodigo.h"

using namespace Tarvik;

void TFCadTabelaCodigo::AtualizarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar)
{
    TFTarvikUIBaseCadastro::AtualizarBotoes(ANovo, AEditar, ACancelar, ADeletar, ASalvar);
    if (Logica().State() == edit)
        ed_codigo->setEnabled(false);
}
