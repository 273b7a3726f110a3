/*
 * Issues and records a clearance certificate for one taxpayer from one text model. Both Validar
 * and Emitir go through the same loader, which refuses missing input by raising; Validar stops
 * there, while Emitir goes on to read the parameters, test for debts, fill the text and save.
 * Emitir repeats the check itself, so calling Validar first is optional. The lookups and the
 * parameter query run before the transaction, so a refusal leaves nothing to roll back.
 */
#include "UEmissaoCertidaoNegativa.h"

#include "Entidades.Klv.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"
#include "UStringUtils.h"
#include "UUsuarioLogado.h"

using namespace Tarvik;

const QString TEmissaoCertidaoNegativa::TituloModeloPadrao = QStringLiteral("MODELO PADRÃO");

namespace {

// Once carregar has returned, both pointers are set, which is why Emitir dereferences them without
// a check.
struct TEntradasCertidao {
    std::shared_ptr<TContribuinte> Contribuinte;
    std::shared_ptr<TModeloCertidaoNegativa> Modelo;
};

// The taxpayer is checked first, so when both inputs are missing its message is the one raised. An
// id of 0 or less is not looked up and ends in the same refusal as an id without a row.
TEntradasCertidao carregar(TGenericDAO<TEntity> &ADao, int32_t AIdContribuinte, int32_t AIdModelo)
{
    TEntradasCertidao entradas;
    // The generic DAO answers a base entity; the static cast holds because the class asked for by
    // typeid is the class cast to.
    if (AIdContribuinte > 0)
        entradas.Contribuinte = std::static_pointer_cast<TContribuinte>(ADao.Find(typeid(TContribuinte), QVariant(AIdContribuinte)));
    if (!entradas.Contribuinte)
        ERecusa::Aviso(QStringLiteral("Informe o contribuinte!"));
    if (AIdModelo > 0)
        entradas.Modelo = std::static_pointer_cast<TModeloCertidaoNegativa>(ADao.Find(typeid(TModeloCertidaoNegativa), QVariant(AIdModelo)));
    if (!entradas.Modelo)
        ERecusa::Aviso(QStringLiteral("Modelo de Certidão Negativa não encontrado!"));
    return entradas;
}

} // namespace

void TEmissaoCertidaoNegativa::Validar(int32_t AIdContribuinte, int32_t AIdModelo)
{
    TGenericDAO<TEntity> dao(true, TFuncoes::Connection());
    // The loaded entities are dropped, since only a possible refusal matters here.
    carregar(dao, AIdContribuinte, AIdModelo);
}

QString TEmissaoCertidaoNegativa::TextoDoModelo(const QString &ALegislacao, const QString &AEmpresa, const TContribuinte &AContribuinte)
{
    // A Tipo other than "F", an empty one included, gets the CNPJ label and format.
    const bool fisica = AContribuinte.Tipo == QLatin1String("F");
    QString texto = ALegislacao;
    texto.replace(QStringLiteral("{EMPRESA_NOME}"), AEmpresa, Qt::CaseInsensitive);
    texto.replace(QStringLiteral("{CONTRIBUINTE_NOME}"), AContribuinte.Nome, Qt::CaseInsensitive);
    // The closing brace is part of each placeholder, so the shorter CPF_CNPJ one cannot match
    // inside the SIGLA one. For a person, "{CONTRIBUINTE_CPF_CNPJ_SIGLA}: {CONTRIBUINTE_CPF_CNPJ}"
    // becomes "CPF: " and the formatted number.
    texto.replace(QStringLiteral("{CONTRIBUINTE_CPF_CNPJ_SIGLA}"), fisica ? QStringLiteral("CPF") : QStringLiteral("CNPJ"),
                  Qt::CaseInsensitive);
    texto.replace(QStringLiteral("{CONTRIBUINTE_CPF_CNPJ}"),
                  fisica ? TFormatador::CPF(AContribuinte.CpfCnpj) : TFormatador::CNPJ(AContribuinte.CpfCnpj), Qt::CaseInsensitive);
    return texto;
}

int32_t TEmissaoCertidaoNegativa::Emitir(int32_t AIdContribuinte, int32_t AIdModelo)
{
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, TFuncoes::Connection());
    const TEntradasCertidao entradas = carregar(*dao, AIdContribuinte, AIdModelo);

    IQueryPtr parametros = TFireDacQuery::New(TFuncoes::Connection());
    parametros->SQL() << QStringLiteral("select first 1 nome, certidao_validade from tb_parametros");
    parametros->Open();
    // Without a parameters row the company name is empty and the validity is 0 days, so a negative
    // certificate expires on the very date it is counted from.
    const bool temParametros = !parametros->getDataset().Eof();
    const QString empresa = temParametros ? parametros->Fields()[0].AsString() : QString();
    const int32_t validade = temParametros ? parametros->Fields()[1].AsInteger() : 0;

    dao->StartTransaction();
    try {
        auto certidao = std::make_shared<TCertidaoNegativa>();
        certidao->VersaoRelatorio = 2;
        // The number is taken for good even when this issue fails later (a gap, as with a sequence).
        certidao->NumeroCertidao = TFuncoesCertidaoNegativa::getProxNumero();
        // Debts give "P" and no expiry date; otherwise the result is "N" and the validity is
        // counted in days from the client date: 30 days from 10 March give 9 April.
        if (TFuncoesCertidaoNegativa::ContribuintePossuiDebitos(entradas.Contribuinte->IdContribuinte)) {
            certidao->Resultado = QStringLiteral("P");
            certidao->Validade.reset();
        } else {
            certidao->Resultado = QStringLiteral("N");
            certidao->Validade = TFuncoes::getDataCliente().addDays(validade);
        }
        certidao->Contribuinte = entradas.Contribuinte;
        if (entradas.Modelo->Titulo != TituloModeloPadrao)
            certidao->Titulo = entradas.Modelo->Titulo;
        // The filled text is stored, not a link to the model, so a later change to the model's
        // wording does not alter this certificate.
        certidao->Legislacao = TextoDoModelo(entradas.Modelo->Legislacao, empresa, *entradas.Contribuinte);
        certidao->DataHoraEmissao = TFuncoes::getDataHoraCliente();
        certidao->Usuario = TUsuarioLogado::Login();
        certidao->CodigoAutenticidade = TFuncoesCertidaoNegativa::getCodigoAutenticidade();
        dao->Save(certidao);
        dao->Flush();
        dao->Commit();
        // The id is read only after the flush and the commit have succeeded.
        return certidao->IdCertidao;
    } catch (...) {
        dao->Rollback();
        throw;
    }
}
