/*
 * Builds the city list and its edit form, and puts a check in front of the inherited save.
 * btSalvarClick first asks ValidarCodigoIbge, which looks for the typed code among the stored
 * cities, and only a true answer reaches the base class.
 */
#include "UFCadTICidade.h"

#include "Entidades.Klv.h"
#include "UCamposCadastro.h"
#include "UDialogUtils.h"
#include "UFuncoes.h"

using namespace Tarvik;

const QStringList &TFCadTICidade::UnidadesFederativas()
{
    // Split once, on the first call; later calls return a reference to the same list.
    static const QStringList ufs = QStringLiteral("AC AL AM AP BA CE DF ES GO MA MG MS MT PA PB PE PI PR RJ RN RO RR RS SC SE SP TO")
                                       .split(QLatin1Char(' '));
    return ufs;
}

TFCadTICidade::TFCadTICidade(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro de Cidades"), AParent)
{
    setObjectName(QStringLiteral("FCadTICidade"));
    Coluna<&TCidade::IdCidade>(QStringLiteral("CÓDIGO"), 85);
    Coluna<&TCidade::Codigo>(QStringLiteral("IBGE"), 80);
    Coluna<&TCidade::Descricao>(QStringLiteral("CIDADE"), 320);
    Coluna<&TCidade::Uf>(QStringLiteral("UF"), 80);
    Coluna<&TCidade::Cep>(QStringLiteral("CEP"), 70);
    // The orders apply in the sequence added: by UF first, then by city name within each UF.
    AddOrder(QStringLiteral("viewUF"), odAscending);
    AddOrder(QStringLiteral("viewDESCRICAO"), odAscending);

    SetAlturaCadastro(160);
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TCidade::IdCidade>("ed_codigo", form, QStringLiteral("Código.....:"));
    SetTag(ed_codigo, -1);
    ed_cidade = Campo<&TCidade::Descricao>("ed_cidade", form, QStringLiteral("Cidade.....:"));
    MaiusculasAoDigitar(ed_cidade);
    // Both parts of an option carry the same abbreviation, so no separate caption exists for a
    // state.
    QList<TOpcao> ufs;
    for (const QString &uf : UnidadesFederativas())
        ufs << TOpcao{uf, uf};
    ed_uf = Campo<&TCidade::Uf>("ed_uf", form, QStringLiteral("UF.........:"), ufs);
    ed_codigo_ibge = AddEditor<QLineEdit>("ed_codigo_ibge", 1, form, QStringLiteral("Código IBGE:"));
    SomenteDigitos(ed_codigo_ibge, 7);
    Bind<&TCidade::Codigo>(ed_codigo_ibge);
    ed_cep = AddEditor<QLineEdit>("ed_cep", 1, form, QStringLiteral("CEP........:"));
    SomenteDigitos(ed_cep, 5);
    // A city saved through the form always has its CEP, an empty one too.
    Bind<&TCidade::Cep>(ed_cep).TextoVazio();
}

bool TFCadTICidade::ValidarCodigoIbge()
{
    // In browse nothing is being edited, so the check passes without a query.
    const TState estado = Logica().State();
    if (estado == browse)
        return true;
    // The id tells the search which city to leave out. Altering city 12 passes 12, so its own
    // unchanged code is no duplicate; an insertion has no id yet and passes -1.
    const int32_t id = estado == insert ? -1 : ed_codigo->text().toInt();
    if (!TFuncoesCidade::existe(ed_codigo_ibge->text().trimmed(), id))
        return true;
    Tarvik::UserInteraction().ShowMessage(
        mtInformation, QStringLiteral("Já existe uma cidade com o código IBGE informado!"));
    setarFoco(ed_codigo_ibge);
    return false;
}

void TFCadTICidade::btSalvarClick()
{
    if (ValidarCodigoIbge())
        TFTarvikUIBaseCadastro::btSalvarClick();
}
