/*
 * Loads, checks and saves the parameters of an IPTU fiscal year through one data access object,
 * whose connection and object manager serve the reads and the save alike. The panel catalogue
 * drives the factor work: a factor code and item number give an item id through the cached item
 * list and an editor name through NomeEditor, and the save uses both to match values to rows. The
 * year row is held by the object manager, so it is reread before use and again after a failed
 * save. Salvar does not run the due-date checks; the caller runs ValidarVencimentos first.
 */
#include "UParametrosExercicioIPTU.h"

#include "DataService.Interfaces.Imovel.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Criteria.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "UMensagemUsuario.h"

#include <algorithm>

using namespace Tarvik;

const QString TParametrosExercicioIPTU::NenhumRegistro = QStringLiteral("<Nenhum registro>");
const QString TParametrosExercicioIPTU::FormatoExercicio = QStringLiteral("dd.MM.yyyy");

// The name doubles as the key of ValoresFator, so the window's editors must follow it exactly:
// FT_TOP with item 1 gives "ed_ft_top_1". An editor named otherwise is treated by Salvar as
// absent.
QString TFatorPainelIPTU::NomeEditor(int ACodItem) const
{
    return QStringLiteral("ed_") + Fator.toLower() + QLatin1Char('_') + QString::number(ACodItem);
}

// The pointer leads into this object, so the caller can edit the text in place but must not keep
// it beyond the object's life. Surrounding blanks in the code are ignored.
QString *TFormulas::Texto(const QString &ACodigo)
{
    const QString codigo = ACodigo.trimmed().toUpper();
    if (codigo == QLatin1String("VVT"))
        return &vvt;
    if (codigo == QLatin1String("VVE"))
        return &vve;
    if (codigo == QLatin1String("VVI"))
        return &vvi;
    if (codigo == QLatin1String("IPTU"))
        return &iptu;
    if (codigo == QLatin1String("TCC"))
        return &tcc;
    if (codigo == QLatin1String("TCL"))
        return &tcl;
    if (codigo == QLatin1String("TIP"))
        return &tip;
    if (codigo == QLatin1String("TLP"))
        return &tlp;
    return nullptr;
}

TFormulas TFormulas::De(const TParametroIptu &AParametro)
{
    TFormulas f;
    f.vvt = AParametro.FormulaVvt;
    f.vve = AParametro.FormulaVve;
    f.vvi = AParametro.FormulaVvi;
    f.iptu = AParametro.FormulaIptu;
    f.tcc = AParametro.FormulaTcc;
    f.tcl = AParametro.FormulaTcl;
    f.tip = AParametro.FormulaTip;
    f.tlp = AParametro.FormulaTlp;
    return f;
}

// Overwrites all eight formulas, empty ones included. Start from De when only some are to change,
// or the others are blanked in the row.
void TFormulas::Para(TParametroIptu &AParametro) const
{
    AParametro.FormulaVvt = vvt;
    AParametro.FormulaVve = vve;
    AParametro.FormulaVvi = vvi;
    AParametro.FormulaIptu = iptu;
    AParametro.FormulaTcc = tcc;
    AParametro.FormulaTcl = tcl;
    AParametro.FormulaTip = tip;
    AParametro.FormulaTlp = tlp;
}

// Built once, on the first call. The item counts add up to 54, which is the number of factor and
// item pairs a save goes through; items are numbered from 1 up to each count.
const QList<TFatorPainelIPTU> &TParametrosExercicioIPTU::FatoresPainel()
{
    static const QList<TFatorPainelIPTU> fatores = {
        {QStringLiteral("FT_TOP"), 3, 2, QStringLiteral("TOPOGRAFIA:"), false},
        {QStringLiteral("FT_SIT"), 5, 2, QStringLiteral("SITUAÇÃO:"), false},
        {QStringLiteral("FT_PED"), 5, 2, QStringLiteral("PEDOLOGIA:"), false},
        {QStringLiteral("FT_UTI"), 5, 2, QStringLiteral("ALÍQUOTA TCL (UTILIZAÇÃO):"), false},
        {QStringLiteral("FE_CAR"), 5, 3, QStringLiteral("VALOR M² EDIFICADO:"), true},
        {QStringLiteral("FE_REV"), 5, 2, QStringLiteral("REVESTIMENTO EXTERNO:"), true},
        {QStringLiteral("FE_PIS"), 4, 2, QStringLiteral("PISO:"), true},
        {QStringLiteral("FE_FOR"), 4, 2, QStringLiteral("FORRO:"), true},
        {QStringLiteral("FE_COB"), 4, 2, QStringLiteral("COBERTURA:"), true},
        {QStringLiteral("FE_SAN"), 4, 2, QStringLiteral("INSTALAÇÃO SANITÁRIA:"), true},
        {QStringLiteral("FE_EST"), 4, 2, QStringLiteral("ESTRUTURA:"), true},
        {QStringLiteral("FE_CON"), 3, 2, QStringLiteral("CONSERVAÇÃO:"), true},
        {QStringLiteral("FE_ELE"), 3, 2, QStringLiteral("INST. ELÉTRICA:"), true},
    };
    return fatores;
}

// Passing the window's own object makes both work with the same held rows and the same connection;
// a null pointer gets a separate one.
TParametrosExercicioIPTU::TParametrosExercicioIPTU(std::shared_ptr<IDAO<>> ADAO)
    : FDAO(ADAO ? std::move(ADAO) : std::make_shared<TGenericDAO<>>(true))
{
}

QStringList TParametrosExercicioIPTU::Exercicios()
{
    IQueryPtr query = TFireDacQuery::New(FDAO->Connection());
    query->SQL() << QStringLiteral("select data_exercicio from tb_parametros_imovel_iptu order by data_exercicio desc");
    query->Open();
    TDataSet &linhas = query->getDataset();
    QStringList anos;
    for (linhas.First(); !linhas.Eof(); linhas.Next())
        anos << linhas.CurrentValue(0).toDate().toString(FormatoExercicio);
    // The placeholder is no date: parsed with FormatoExercicio it gives an invalid QDate, which
    // Parametro answers with null.
    if (anos.isEmpty())
        anos << NenhumRegistro;
    return anos;
}

std::shared_ptr<TParametroIptu> TParametrosExercicioIPTU::Parametro(const QDate &AExercicio)
{
    if (!AExercicio.isValid())
        return nullptr;
    auto parametro = FDAO->Manager().Find<TParametroIptu>(AExercicio);
    // Find may hand back a row already held in memory, so the refresh brings in what was stored
    // since. It also discards unsaved edits made on that shared object.
    if (parametro)
        FDAO->Manager().Refresh(*parametro);
    return parametro;
}

const std::vector<std::shared_ptr<TFator>> &TParametrosExercicioIPTU::Fatores()
{
    // The optional tells "not read yet" from "read and empty", so an empty catalogue is not
    // queried again. Later changes to the table are seen only by a new object, and the returned
    // reference stays valid as long as this one lives.
    if (!FFatores)
        FFatores = FDAO->Manager()
                       .CreateCriteria<TFator>()
                       .AddOrder(QStringLiteral("Fator"))
                       .AddOrder(QStringLiteral("Descricao"))
                       .List();
    return *FFatores;
}

const std::vector<std::shared_ptr<TFatorItem>> &TParametrosExercicioIPTU::Itens()
{
    if (!FItens)
        FItens = FDAO->Manager().CreateCriteria<TFatorItem>().AddOrder(QStringLiteral("IdItem")).List();
    return *FItens;
}

int32_t TParametrosExercicioIPTU::IdItem(const QString &AFator, int32_t ACodItem)
{
    // Only the argument is raised to upper case, so the match relies on the catalogue holding its
    // codes that way.
    const QString fator = AFator.toUpper();
    for (const auto &item : Itens())
        if (item->Fator == fator && item->CodItem == ACodItem)
            return item->IdItem;
    return -1;
}

QString TParametrosExercicioIPTU::NomeItem(const QString &AFator, int32_t ACodItem)
{
    const QString fator = AFator.toUpper();
    for (const auto &item : Itens())
        if (item->Fator == fator && item->CodItem == ACodItem)
            return item->Descricao;
    return QString();
}

std::optional<double> TParametrosExercicioIPTU::ValorFator(const QDate &AExercicio, const QString &AFator,
                                                           int32_t ACodItem)
{
    IQueryPtr query = TFireDacQuery::New(FDAO->Connection());
    query->SQL() << QStringLiteral("select valor_fator from tb_fator_valores where data = :data and id_item = :id_item");
    query->setParamValue(QStringLiteral("data"), AExercicio);
    query->setParamValue(QStringLiteral("id_item"), IdItem(AFator, ACodItem));
    query->Open();
    // A missing row and a null value both come back as none, so a stored 0 stays distinct from "no
    // value".
    if (query->getDataset().IsEmpty())
        return std::nullopt;
    const QVariant valor = query->getDataset().CurrentValue(0);
    if (valor.isNull())
        return std::nullopt;
    return valor.toDouble();
}

bool TParametrosExercicioIPTU::FimDeSemana(const QDate &AData)
{
    // Qt counts days from Monday as 1 to Sunday as 7: 09/03/2024, a Saturday, gives 6 and is a
    // weekend, while the Friday before gives 5.
    return AData.isValid() && AData.dayOfWeek() >= 6;
}

// Stops at the first failure, and the order matters: presence is checked before dates are
// compared, so the user is told a date is missing and not that it is out of order. Instalments
// that are not enabled are not checked themselves.
std::optional<TFalhaVencimentoIPTU> TParametrosExercicioIPTU::ValidarVencimentos(const TVencimentosIPTU &v)
{
    const QString geral = QStringLiteral("tab_geral");
    const QString parcelamento = QStringLiteral("tab_parcelamento");
    const QString editores[3] = {QStringLiteral("ed_vencimento_1a_parcela"), QStringLiteral("ed_vencimento_2a_parcela"),
                                 QStringLiteral("ed_vencimento_3a_parcela")};
    if (!v.CotaUnica.isValid())
        return TFalhaVencimentoIPTU{QStringLiteral("Informe a data de vencimento da COTA ÚNICA!"), geral,
                                    QStringLiteral("ed_vencimento_cota_unica")};
    // The exercise date itself is refused too; the quota must fall at least one day later.
    if (v.CotaUnica <= v.Exercicio)
        return TFalhaVencimentoIPTU{
            QStringLiteral("A data de vencimento da COTA ÚNICA deve ser maior que a DATA EXERCÍCIO!"), geral,
            QStringLiteral("ed_vencimento_cota_unica")};
    for (int i = 0; i < 3; ++i)
        if (v.ParcelaHabilitada[i] && !v.Parcela[i].isValid())
            return TFalhaVencimentoIPTU{QStringLiteral("Informe a data de vencimento da %1a parcela!").arg(i + 1),
                                        parcelamento, editores[i]};
    // Equality is allowed here, so the first instalment may fall due on the same day as the single
    // quota.
    if (v.ParcelaHabilitada[0] && v.Parcela[0] < v.CotaUnica)
        return TFalhaVencimentoIPTU{
            QStringLiteral("A data de vencimento da 1a parcela deve ser maior ou igual que o da COTA ÚNICA!"),
            parcelamento, editores[0]};
    // From the second on, dates must strictly increase. With i = 2 the third date is compared with
    // the second, and the message names 3 and 2. The earlier date is compared even when its
    // instalment is not enabled; an unset one sorts before any valid date and so passes.
    for (int i = 1; i < 3; ++i)
        if (v.ParcelaHabilitada[i] && v.Parcela[i] <= v.Parcela[i - 1])
            return TFalhaVencimentoIPTU{
                QStringLiteral("A data de vencimento da %1a parcela deve ser maior que o da %2a parcela!").arg(i + 1).arg(i),
                parcelamento, editores[i]};
    if (v.ModoFator && !v.FatorEscolhido)
        return TFalhaVencimentoIPTU{QStringLiteral("Informe qual o fator será usado na definição da alíquota do IPTU!"),
                                    QStringLiteral("tab_aliquotas"), QStringLiteral("cbFatoresAliquotaIPTU")};
    return std::nullopt;
}

void TParametrosExercicioIPTU::Salvar(const QDate &AExercicio, const TGravacaoExercicioIPTU &AGravacao)
{
    TObjectManager &manager = FDAO->Manager();
    FDAO->StartTransaction();
    try {
        auto parametro = manager.Find<TParametroIptu>(AExercicio);
        if (!parametro)
            ERecusa::Erro(QStringLiteral("O exercício %1 não existe mais.").arg(AExercicio.toString(FormatoExercicio)));
        // Rereading first keeps columns that are not copied below at their stored values instead
        // of at what this object last held.
        manager.Refresh(*parametro);
        const TParametroIptu &editado = *AGravacao.Editado;
        parametro->DataVencimentoCotaUnica = editado.DataVencimentoCotaUnica;
        parametro->DataVencimento1aParcela = editado.DataVencimento1aParcela;
        parametro->DataVencimento2aParcela = editado.DataVencimento2aParcela;
        parametro->DataVencimento3aParcela = editado.DataVencimento3aParcela;
        parametro->ExercicioEncerrado = editado.ExercicioEncerrado;
        parametro->DescontoCotaUnica = editado.DescontoCotaUnica;
        parametro->ValorM2Terreno = editado.ValorM2Terreno;
        parametro->ValorMinimoIptu = editado.ValorMinimoIptu;
        parametro->ValorTcc = editado.ValorTcc;
        parametro->ValorTip = editado.ValorTip;
        parametro->ValorTlp = editado.ValorTlp;
        parametro->TipoAliquotaIptu = AGravacao.TipoAliquota;
        // In mode "F" an empty factor leaves the stored one in place; any other mode clears it, so
        // no factor lingers from an earlier choice.
        if (AGravacao.TipoAliquota == QLatin1String("F")) {
            if (!AGravacao.FatorAliquota.isEmpty())
                parametro->FatorAliquotaIptu = AGravacao.FatorAliquota;
        } else {
            parametro->FatorAliquotaIptu.reset();
        }
        AGravacao.Formulas.Para(*parametro);
        manager.Flush(*parametro);
        // Runs after the row is flushed and before the commit. In the other modes the stored
        // single rate is not touched here.
        if (AGravacao.TipoAliquota == QLatin1String("U"))
            GlobalContainer().Resolve<IParametroIptuService>()->SalvarAliquotaUnica(AExercicio, AGravacao.AliquotaUnica);

        IQueryPtr consulta = TFireDacQuery::New(FDAO->Connection());
        consulta->SQL() << QStringLiteral("select id from tb_fator_valores where data = :data and id_item = :id_item");
        IQueryPtr gravacao = TFireDacQuery::New(FDAO->Connection());
        // Each pair is looked up first, since a year may lack rows for some items. A row that
        // exists but has no editor in the window is left alone; a missing row is inserted either
        // way.
        for (const TFatorPainelIPTU &fator : FatoresPainel()) {
            for (int i = 1; i <= fator.Itens; ++i) {
                const int32_t idItem = IdItem(fator.Fator, i);
                consulta->Close();
                consulta->setParamValue(QStringLiteral("data"), AExercicio);
                consulta->setParamValue(QStringLiteral("id_item"), idItem);
                consulta->Open();
                const bool existe = !consulta->getDataset().IsEmpty();
                const auto valor = AGravacao.ValoresFator.find(fator.NomeEditor(i));
                const bool temEditor = valor != AGravacao.ValoresFator.end();
                // The same query object switches between insert and update from one item to the
                // next, so the previous text has to go before the new one is added.
                gravacao->SQL().clear();
                if (!existe) {
                    // A missing row is made, with the editor's value when the window has one.
                    gravacao->SQL() << QStringLiteral("insert into tb_fator_valores (id, valor_fator, id_item, data) "
                                                      "values (gen_id(tb_fator_valores_pk, 1), :valor, :id_item, :data)");
                } else if (temEditor) {
                    gravacao->SQL() << QStringLiteral("update tb_fator_valores set valor_fator = :valor "
                                                      "where data = :data and id_item = :id_item");
                } else {
                    continue;
                }
                // Three cases: an editor with 12.5 stores 12.5, an emptied editor stores 0, and a
                // new row without an editor gets a null typed as double, which ValorFator later
                // reports as none.
                gravacao->setParamValue(QStringLiteral("valor"),
                                        temEditor ? QVariant(valor->value_or(0.0)) : QVariant(QMetaType(QMetaType::Double)));
                gravacao->setParamValue(QStringLiteral("id_item"), idItem);
                gravacao->setParamValue(QStringLiteral("data"), AExercicio);
                gravacao->ExecSQL();
            }
        }
        FDAO->Commit();
    } catch (...) {
        // The rollback undoes the database only; the object in memory still has the edited
        // members, hence the reread after it.
        FDAO->Rollback();
        // The held row may carry values that were not stored: read it again.
        if (auto parametro = manager.Find<TParametroIptu>(AExercicio))
            try {
                // A failure of this reread is swallowed on purpose, so that the rethrow below
                // still delivers the error that stopped the save.
                manager.Refresh(*parametro);
            } catch (...) {
            }
        throw;
    }
}
