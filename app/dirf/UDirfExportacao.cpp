/*
 * Turns invoice totals from the database into the text file of a yearly declaration. The normal
 * path is Verificar on the entries, Consultar for one row per provider and month, GerarLinhas to
 * build the record tree and flatten it to lines, then GravarArquivo. The class functions hold no
 * state between calls, so the caller carries the rows and lines from step to step. Two agreements
 * hold the steps together: Consultar reads the columns of SqlConsulta by position, and gerarDoAno
 * relies on its row order.
 */
#include "UDirfExportacao.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.Utils.Helpers.h"
#include "UDirf2015.h"
#include "UDirf2016.h"
#include "UDirf2017.h"
#include "UDirf2018.h"
#include "UDirf2019.h"
#include "UDirf2020.h"
#include "UDirf2021.h"
#include "UDirf2022.h"
#include "UDirf2023.h"
#include "UDirf2024.h"
#include "UDirf2025.h"
#include "UFuncoes.h"

#include <QDir>
#include <QSaveFile>

using namespace Tarvik;

namespace {

// One tree per export, of one layout year's classes; released when the function returns.
template <int Ano>
QStringList gerarDoAno(const TDirfEntradas &AEntradas, const std::vector<TDirfLancamento> &ALancamentos,
                       const std::function<void(int)> &AProgresso)
{
    // The same digits serve twice, in the responsible person's record and as the CPF inside the
    // declarant's record, so the two cannot differ.
    const QString cpf = TFuncoes::getSomenteNumeros(AEntradas.ResponsavelCpf);
    TDirfPj<Ano> raiz;
    raiz.SetResponsavel(std::make_unique<TDirfResponsavel<Ano>>(
        cpf, AEntradas.ResponsavelNome, TFuncoes::getSomenteNumeros(AEntradas.ResponsavelDdd),
        TFuncoes::getSomenteNumeros(AEntradas.ResponsavelTelefone)));
    raiz.SetDeclarantePj(std::make_unique<TDirfDeclarantePj<Ano>>(TFuncoes::getSomenteNumeros(AEntradas.CnpjDeclarante),
                                                                  AEntradas.NomeDeclarante, cpf));

    // Both groups stay null until their first beneficiary appears, so a declaration with persons
    // only gets no empty company group, and the reverse.
    std::unique_ptr<TDirfCodigoReceita<Ano>> codigoPf, codigoPj;
    // Plain pointers to the beneficiary being filled. Ownership moves to the group's list, but the
    // object itself stays at its address, so they remain valid as the list grows.
    TDirfBeneficiarioPf<Ano> *pf = nullptr;
    TDirfBeneficiarioPj<Ano> *pj = nullptr;
    int32_t atual = -1;
    int feitas = 0;
    for (const TDirfLancamento &linha : ALancamentos) {
        if (AProgresso)
            AProgresso(++feitas);
        const bool individuo = linha.Tipo == QLatin1String("F");
        // A change of id opens a new beneficiary, so the rows of one provider must be adjacent.
        // Rows (7, F, month 1), (7, F, month 3), (9, J, month 1) give one person with months 1 and
        // 3 and one company with month 1. Were the rows of 7 split by those of 9, provider 7 would
        // be declared twice.
        if (linha.IdContribuinte != atual) {
            atual = linha.IdContribuinte;
            if (individuo) {
                if (!codigoPf)
                    codigoPf = std::make_unique<TDirfCodigoReceita<Ano>>(QStringLiteral("0588"));
                auto novo = std::make_unique<TDirfBeneficiarioPf<Ano>>();
                novo->SetCpf(linha.CpfCnpj);
                novo->SetNome(linha.Nome);
                pf = novo.get();
                codigoPf->BeneficiariosPf().push_back(std::move(novo));
            } else {
                if (!codigoPj)
                    codigoPj = std::make_unique<TDirfCodigoReceita<Ano>>(QStringLiteral("1708"));
                auto novo = std::make_unique<TDirfBeneficiarioPj<Ano>>();
                novo->SetCnpj(linha.CpfCnpj);
                novo->SetNomeEmpresarial(linha.Nome);
                pj = novo.get();
                codigoPj->BeneficiariosPj().push_back(std::move(novo));
            }
        }
        // Decimal text to centavos: a double would lose cents on large sums.
        if (individuo && pf) {
            // The index is the month as the query extracts it, 1 to 12, not counted from zero.
            // Months without a row are not touched.
            pf->RTRT()[linha.Mes] = TDirfValor::EmCentavos(linha.TotalRendimentos);
            pf->RTPO()[linha.Mes] = TDirfValor::EmCentavos(linha.TotalInss);
            pf->RTIRF()[linha.Mes] = TDirfValor::EmCentavos(linha.TotalIr);
        } else if (!individuo && pj) {
            // Companies get no INSS amount: TotalInss is read from the query but used for persons
            // only.
            pj->RTRT()[linha.Mes] = TDirfValor::EmCentavos(linha.TotalRendimentos);
            pj->RTIRF()[linha.Mes] = TDirfValor::EmCentavos(linha.TotalIr);
        }
    }
    // Attached only after the loop, because the move leaves codigoPf null and the loop still adds
    // to it. Persons go in before companies, whichever came first in the rows.
    if (codigoPf)
        raiz.DeclarantePj()->Receitas().push_back(std::move(codigoPf));
    if (codigoPj)
        raiz.DeclarantePj()->Receitas().push_back(std::move(codigoPj));
    return raiz.getLinhaRegistro();
}

// Exact decimal text of a NUMERIC sum, whatever type the driver hands it in.
QString decimalDe(const TField &ACampo)
{
    if (ACampo.IsNull())
        return QStringLiteral("0");
    const QVariant valor = ACampo.Value();
    // Fixed notation with two places matches the numeric(18,2) of the query: 1234.5 becomes
    // "1234.50". Default number formatting could give exponent notation for large sums.
    if (valor.typeId() == QMetaType::Double)
        return QString::number(valor.toDouble(), 'f', 2);
    return valor.toString();
}

} // namespace

// Stops at the first failure, so the caller shows one message and focuses one field. The CPF is
// tested for presence before validity, which gives an empty field its own message.
std::optional<TDirfFalha> TDirfExportacao::Verificar(const TDirfEntradas &AEntradas)
{
    if (AEntradas.Tomador.isEmpty())
        return TDirfFalha{TDirfCampo::Tomador, TTipoMensagem::Aviso, QStringLiteral("Escolha o declarante!")};
    if (AEntradas.ResponsavelCpf.isEmpty())
        return TDirfFalha{TDirfCampo::Cpf, TTipoMensagem::Aviso, QStringLiteral("Preencha o CPF!")};
    if (!TFuncoes::ValidaCPF(AEntradas.ResponsavelCpf))
        return TDirfFalha{TDirfCampo::Cpf, TTipoMensagem::Erro, QStringLiteral("CPF inválido!")};
    if (AEntradas.ResponsavelNome.isEmpty())
        return TDirfFalha{TDirfCampo::Nome, TTipoMensagem::Aviso, QStringLiteral("Preencha o nome!")};
    if (AEntradas.ResponsavelDdd.isEmpty())
        return TDirfFalha{TDirfCampo::Ddd, TTipoMensagem::Aviso, QStringLiteral("Preencha o DDD!")};
    if (AEntradas.ResponsavelTelefone.isEmpty())
        return TDirfFalha{TDirfCampo::Telefone, TTipoMensagem::Aviso, QStringLiteral("Preencha o telefone!")};
    return std::nullopt;
}

// Changes AConf in memory before storing it, so the new values stay there even if Salvar raises or
// declines the login. The declarant and the filter choice are not kept.
void TDirfExportacao::SalvarConfiguracao(const QString &AUsuario, TUsuarioConfJson &AConf, const TDirfEntradas &AEntradas)
{
    AConf.Dirf.AnoReferencia = AEntradas.AnoReferencia;
    AConf.Dirf.ResponsavelCPF = TFuncoes::getSomenteNumeros(AEntradas.ResponsavelCpf);
    AConf.Dirf.ResponsavelNome = AEntradas.ResponsavelNome;
    AConf.Dirf.ResponsavelDDD = TFuncoes::getSomenteNumeros(AEntradas.ResponsavelDdd);
    AConf.Dirf.ResponsavelTelefone = TFuncoes::getSomenteNumeros(AEntradas.ResponsavelTelefone);
    TUsuarioConfManager::Salvar(AUsuario, AConf);
}

QString TDirfExportacao::SqlConsulta()
{
    // The inner select sums each provider-month, counting null amounts as 0; the outer one adds
    // the provider's data and filters the sums. With :somente_com_ir at 1 the test applies to each
    // month, not to the year: a month with total_ir 0 is left out even if another month of that
    // provider has tax. Ordering by id after cpf_cnpj keeps two providers with the same number
    // from interleaving by month, which gerarDoAno needs.
    return QStringLiteral(
        "select c.id_contribuinte, c.nome, c.tipo, c.cpf_cnpj, g.mes, g.total_rendimentos, g.total_inss, g.total_ir "
        "from (select nf.id_prestador, cast(extract(month from nf.data_lancamento) as smallint) as mes, "
        "cast(sum(coalesce(nf.valor_total, 0)) as numeric(18,2)) as total_rendimentos, "
        "cast(sum(coalesce(nf.inss_valor, 0)) as numeric(18,2)) as total_inss, "
        "cast(sum(coalesce(nf.ir_valor, 0)) as numeric(18,2)) as total_ir "
        "from tb_nota_fiscal nf "
        "join tb_contribuinte p on p.id_contribuinte = nf.id_prestador "
        "join tb_tomador t on t.id_tomador = nf.id_tomador "
        "where nf.status = 'E' and t.orgao_publico = 'S' and t.id_tomador = cast(:id_tomador as integer) "
        "and extract(year from nf.data_lancamento) = cast(:ano as smallint) "
        "group by nf.id_prestador, extract(month from nf.data_lancamento)) g "
        "join tb_contribuinte c on c.id_contribuinte = g.id_prestador "
        "where g.total_rendimentos > 0 and (cast(:somente_com_ir as integer) = 0 or g.total_ir > 0) "
        "order by c.cpf_cnpj, c.id_contribuinte, g.mes");
}

std::vector<TDirfLancamento> TDirfExportacao::Consultar(const IDBConnectionPtr &AConexao, int32_t AIdTomador,
                                                        int AAnoCalendario, bool ASomenteComImpostoRetido)
{
    IQueryPtr query = TFireDacQuery::New(AConexao);
    query->SQL() << SqlConsulta();
    query->setParamValue(QStringLiteral("id_tomador"), AIdTomador);
    query->setParamValue(QStringLiteral("ano"), AAnoCalendario);
    query->setParamValue(QStringLiteral("somente_com_ir"), ASomenteComImpostoRetido ? 1 : 0);
    query->Open();
    std::vector<TDirfLancamento> linhas;
    for (TDataSet &dados = query->getDataset(); !dados.Eof(); dados.Next()) {
        // Positions follow the select list of SqlConsulta; a column added or moved there must be
        // changed here too.
        const TFields campos = dados.Fields();
        TDirfLancamento linha;
        linha.IdContribuinte = campos[0].AsInteger();
        linha.Nome = campos[1].AsString();
        linha.Tipo = campos[2].AsString();
        linha.CpfCnpj = campos[3].AsString();
        linha.Mes = campos[4].AsInteger();
        linha.TotalRendimentos = decimalDe(campos[5]);
        linha.TotalInss = decimalDe(campos[6]);
        linha.TotalIr = decimalDe(campos[7]);
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

QStringList TDirfExportacao::GerarLinhas(const TDirfEntradas &AEntradas, const std::vector<TDirfLancamento> &ALancamentos,
                                         const std::function<void(int)> &AProgresso)
{
    // The year is a template argument, so each one needs its own case to turn the runtime value
    // into a type. A new layout year needs a case here and a higher UltimoAno, or TemLeiaute and
    // this switch disagree.
    switch (AEntradas.AnoReferencia) {
    case 2015: return gerarDoAno<2015>(AEntradas, ALancamentos, AProgresso);
    case 2016: return gerarDoAno<2016>(AEntradas, ALancamentos, AProgresso);
    case 2017: return gerarDoAno<2017>(AEntradas, ALancamentos, AProgresso);
    case 2018: return gerarDoAno<2018>(AEntradas, ALancamentos, AProgresso);
    case 2019: return gerarDoAno<2019>(AEntradas, ALancamentos, AProgresso);
    case 2020: return gerarDoAno<2020>(AEntradas, ALancamentos, AProgresso);
    case 2021: return gerarDoAno<2021>(AEntradas, ALancamentos, AProgresso);
    case 2022: return gerarDoAno<2022>(AEntradas, ALancamentos, AProgresso);
    case 2023: return gerarDoAno<2023>(AEntradas, ALancamentos, AProgresso);
    case 2024: return gerarDoAno<2024>(AEntradas, ALancamentos, AProgresso);
    case 2025: return gerarDoAno<2025>(AEntradas, ALancamentos, AProgresso);
    default: return {};
    }
}

QString TDirfExportacao::NomeProposto(int AAno, const QDateTime &AAgora)
{
    return QStringLiteral("dirf%1_%2.txt").arg(AAno).arg(AAgora.toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

QString TDirfExportacao::PastaProposta()
{
    // No separator is added, so the install folder has to end in one. The result of mkdir is
    // ignored because it is also false when the folder already exists.
    const QString pasta = TUtilsHelper::InstallFolder() + QStringLiteral("dirf");
    QDir().mkdir(pasta);
    return pasta;
}

void TDirfExportacao::GravarArquivo(const QString &ACaminho, const QStringList &ALinhas)
{
    QByteArray conteudo;
    for (const QString &linha : ALinhas)
        conteudo += ToWindows1252(linha) + "\r\n";
    // QSaveFile writes to a temporary file and replaces the target only in commit. The conditions
    // run in order, so after a failed open or a short write commit is not reached and an existing
    // file keeps its old content.
    QSaveFile arquivo(ACaminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() || !arquivo.commit())
        throw ETarvikCoreException(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.")
                                       .arg(ACaminho, TFuncoesArquivo::MotivoFalhaGravacao(arquivo, ACaminho)));
}
