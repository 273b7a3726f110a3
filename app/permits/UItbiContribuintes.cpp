/*
 * Holds the rows of one kind of party together with a small editing state: a current row and the
 * two flags for inserting and editing. Novo or Editar opens the typing, Verificar judges what was
 * typed, and Salvar or Cancelar closes it. Only Salvar turns typed data into a row, so the list
 * holds no half-typed one. The static helpers deal with person type, mask, label and check digits
 * without using that state.
 */
#include "UItbiContribuintes.h"

#include "UFuncoes.h"
#include "UStringUtils.h"

#include <algorithm>

const QString TContribuintesItbi::MsgCpfInvalido = QStringLiteral("CPF inválido!");
const QString TContribuintesItbi::MsgCnpjInvalido = QStringLiteral("CNPJ inválido!");
const QString TContribuintesItbi::MsgInformeTipoPessoa = QStringLiteral("Informe se é pessoa Física ou Jurídica!");
const QString TContribuintesItbi::MsgInformeDocumento = QStringLiteral("Informe o CPF/CNPJ!");
const QString TContribuintesItbi::MsgInformeNome = QStringLiteral("Informe o nome do adquirente/trnasmitente/corretor!");
const QString TContribuintesItbi::MsgInformeValor = QStringLiteral("Informe o valor pago ao corretor/corretora!");
const QString TContribuintesItbi::TituloConfirmacao = QStringLiteral("Confirmação");
const QString TContribuintesItbi::PerguntaSalvar = QStringLiteral("Salvar os dados?");
const QString TContribuintesItbi::PerguntaCancelarInsercao = QStringLiteral("Cancelar a inserção de dados?");
const QString TContribuintesItbi::PerguntaCancelarEdicao = QStringLiteral("Cancelar a edição de dados?");
const QString TContribuintesItbi::PerguntaDeletar = QStringLiteral("Deseja deletar o registro selecionado?");

TContribuintesItbi::TContribuintesItbi(const QString &ATipo) : FTipo(ATipo) {}

QString TContribuintesItbi::Titulo() const
{
    if (FTipo == QLatin1String("A"))
        return QStringLiteral("Cadastro de Outros Adquirentes");
    if (FTipo == QLatin1String("T"))
        return QStringLiteral("Cadastro de Outros Transmitentes");
    return QStringLiteral("Cadastro de Corretores / Corretoras");
}

// The first row added becomes the current one; later additions do not move the selection.
void TContribuintesItbi::Adicionar(const TContribuinteItbiLinha &ALinha)
{
    FLinhas.push_back(ALinha);
    if (FAtual < 0)
        FAtual = 0;
}

void TContribuintesItbi::SetAtual(int ALinha)
{
    // Out-of-range positions are pulled to the nearest row: with three rows, 7 becomes 2 and -4
    // becomes 0. An empty list always gives -1.
    FAtual = FLinhas.empty() ? -1 : std::clamp(ALinha, 0, static_cast<int>(FLinhas.size()) - 1);
}

TContribuintesItbi::TDados TContribuintesItbi::DadosAtuais() const
{
    if (FAtual < 0 || FAtual >= static_cast<int>(FLinhas.size()))
        return {};
    const TContribuinteItbiLinha &l = FLinhas[static_cast<std::size_t>(FAtual)];
    // The person type is not stored in the row, so it is worked out from the document's length
    // each time. The amount is filled in for brokers only.
    TDados d{TipoPessoaDoDocumento(l.CpfCnpj), l.CpfCnpj, l.Nome, std::nullopt};
    if (Corretores())
        d.Valor = l.ValorPago;
    return d;
}

// FAtual is left alone, so cancelling the insertion returns to the row that was current before.
void TContribuintesItbi::Novo()
{
    FInserindo = true;
    FEditando = false;
}

bool TContribuintesItbi::Editar()
{
    if (FLinhas.empty() || FAtual < 0)
        return false;
    FEditando = true;
    FInserindo = false;
    return true;
}

// Reports one failure at a time, with the field it belongs to, so the caller can point at the
// right editor. Check digits are not tested here; that is the separate VerificarDigitos.
std::optional<TContribuintesItbi::TFalha> TContribuintesItbi::Verificar(const TDados &ADados) const
{
    if (ADados.TipoPessoa.isEmpty())
        return TFalha{TCampo::TipoPessoa, MsgInformeTipoPessoa};
    // Only digits count, so a mask with nothing but its punctuation is treated as empty.
    if (::TStringUtils::getOnlyNumbers(ADados.Documento).isEmpty())
        return TFalha{TCampo::Documento, MsgInformeDocumento};
    if (ADados.Nome.trimmed().isEmpty())
        return TFalha{TCampo::Nome, MsgInformeNome};
    // The test is for presence, not size: an amount of 0 passes, an absent one does not.
    if (Corretores() && !ADados.Valor)
        return TFalha{TCampo::Valor, MsgInformeValor};
    return std::nullopt;
}

bool TContribuintesItbi::Salvar(const TDados &ADados)
{
    // Also false when neither Novo nor Editar has started the typing; rows and flags are then
    // unchanged, and the user can correct the data and try again.
    if (!Digitando() || Verificar(ADados))
        return false;
    TContribuinteItbiLinha linha;
    // The kind comes from the list itself, so a row saved here cannot belong to another kind.
    linha.Tipo = FTipo;
    linha.CpfCnpj = ::TStringUtils::getOnlyNumbers(ADados.Documento);
    linha.Nome = ADados.Nome;
    if (Corretores())
        linha.ValorPago = ADados.Valor;
    if (FInserindo) {
        FLinhas.push_back(linha);
        FAtual = static_cast<int>(FLinhas.size()) - 1;
    } else {
        // Editing replaces the whole row at the current position, which keeps its place in the
        // list.
        FLinhas[static_cast<std::size_t>(FAtual)] = linha;
    }
    FInserindo = FEditando = false;
    return true;
}

void TContribuintesItbi::Cancelar()
{
    FInserindo = FEditando = false;
    SetAtual(FAtual);
}

bool TContribuintesItbi::Deletar()
{
    if (FLinhas.empty() || FAtual < 0)
        return false;
    FLinhas.erase(FLinhas.begin() + FAtual);
    // The same index now points at the following row, or is clamped to the new last one. Deleting
    // index 2 of three rows selects 1; deleting the only row gives -1.
    SetAtual(FAtual);
    return true;
}

// Expects bare digits: a formatted CPF is longer than 11 characters and would count as "J".
QString TContribuintesItbi::TipoPessoaDoDocumento(const QString &ACpfCnpj)
{
    return ACpfCnpj.size() == 11 ? QStringLiteral("F") : QStringLiteral("J");
}

QString TContribuintesItbi::Mascara(const QString &ATipoPessoa)
{
    if (ATipoPessoa == QLatin1String("F"))
        return QStringLiteral("!999.999.999-99;1;_");
    if (ATipoPessoa == QLatin1String("J"))
        return QStringLiteral("!99.999.999/9999-99;1;_");
    return {};
}

QString TContribuintesItbi::Rotulo(const QString &ATipoPessoa)
{
    return ATipoPessoa == QLatin1String("J") ? QStringLiteral("CNPJ..:") : QStringLiteral("CPF...:");
}

QString TContribuintesItbi::DocumentoFormatado(const QString &ACpfCnpj)
{
    return ACpfCnpj.size() == 14 ? TFormatador::CNPJ(ACpfCnpj) : TFormatador::CPF(ACpfCnpj);
}

// An empty result means there is nothing to complain about, which includes a document not typed
// yet; Verificar is what makes it required.
std::optional<QString> TContribuintesItbi::VerificarDigitos(const QString &ATipoPessoa, const QString &ADocumento)
{
    const QString digitos = ::TStringUtils::getOnlyNumbers(ADocumento);
    if (digitos.isEmpty())
        return std::nullopt;
    if (ATipoPessoa == QLatin1String("F"))
        return TValidacao::ValidaCPF(digitos) ? std::nullopt : std::optional<QString>(MsgCpfInvalido);
    // Any person type other than "F" is checked as a CNPJ.
    return TValidacao::ValidaCNPJ(digitos) ? std::nullopt : std::optional<QString>(MsgCnpjInvalido);
}
