#include "UFArquivoRetorno.h"

#include "Tarvik.Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <set>

using Tarvik::TSqlConnection;

namespace {

// The columns are not null: a date that did not read is stored as the zero date.
const QDateTime DataZero(QDate(1899, 12, 30), QTime(0, 0));

[[noreturn]] void ErroSql(const QSqlQuery &query)
{
    throw Tarvik::Exception(query.lastError().text());
}

QSqlQuery Preparar(TSqlConnection &conexao, const QString &sql)
{
    QSqlQuery query(conexao.Database());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        ErroSql(query);
    return query;
}

void Executar(QSqlQuery &query, const QVariantList &valores)
{
    for (int i = 0; i < valores.size(); ++i)
        query.bindValue(i, valores[i]);
    if (!query.exec())
        ErroSql(query);
}

QVariant Nulo(QMetaType::Type tipo) { return QVariant(QMetaType(tipo)); }

QDateTime HoraDoServidor(TSqlConnection &conexao)
{
    QSqlQuery query = Preparar(conexao, QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE"));
    Executar(query, {});
    if (!query.next())
        ErroSql(query);
    return query.value(0).toDateTime();
}

QString Pos(const QString &linha, int a, int b) { return linha.mid(a - 1, b - a + 1); }

QVariant DataOuZero(const QDate &data)
{
    return data.isValid() ? QDateTime(data, QTime(0, 0)) : DataZero;
}

// The connection of a step, disconnected when the step ends.
class TConexaoDoPasso {
public:
    explicit TConexaoDoPasso(const TArquivoRetornoProcesso::TFabricaConexao &fabrica)
        : FConexao(fabrica()), FSql(Tarvik::RequireFireDacAdapter(FConexao).Connection())
    {
    }
    ~TConexaoDoPasso()
    {
        try {
            if (FSql.InTransaction())
                FSql.Rollback();
            FConexao->Disconnect();
        } catch (...) {
        }
    }
    TSqlConnection &Sql() { return FSql; }

private:
    Tarvik::IDBConnectionPtr FConexao;
    TSqlConnection &FSql;
};

const QString ErroGravacao = QStringLiteral("Não foi possível gravar o arquivo de retorno no banco de dados");

} // namespace

TResultadoBaixaDam PagarDamSeNaoPago(TSqlConnection &conexao, const TBaixaDam &baixa,
                                     QString *tipoBaixaAnterior)
{
    QSqlQuery pagar = Preparar(
        conexao, QStringLiteral("UPDATE TB_DAM SET DATA_PAGAMENTO = ?, VALOR_PAGO = ?, TIPO_BAIXA = ?, "
                                "RETORNO_ID = ?, RETORNO_SEQUENCIAL_REGISTRO = ?, STATUS = 'P' "
                                "WHERE ID_DAM = ? AND (STATUS IS NULL OR STATUS <> 'P')"));
    Executar(pagar, {baixa.DataPagamento.isValid() ? QVariant(baixa.DataPagamento) : Nulo(QMetaType::QDate),
                     baixa.ValorPago, baixa.TipoBaixa,
                     baixa.RetornoId ? QVariant(*baixa.RetornoId) : Nulo(QMetaType::Int),
                     baixa.RetornoSequencialRegistro ? QVariant(*baixa.RetornoSequencialRegistro)
                                                     : Nulo(QMetaType::Int),
                     baixa.IdDam});
    if (pagar.numRowsAffected() == 1)
        return TResultadoBaixaDam::Paga;

    QSqlQuery dam = Preparar(conexao, QStringLiteral("SELECT TIPO_BAIXA FROM TB_DAM WHERE ID_DAM = ?"));
    Executar(dam, {baixa.IdDam});
    if (!dam.next())
        return TResultadoBaixaDam::NaoLocalizada;
    if (tipoBaixaAnterior)
        *tipoBaixaAnterior = dam.value(0).toString();
    return TResultadoBaixaDam::JaPaga;
}

TConsultaLinhasRetorno TConsultaLinhasRetorno::Todas()
{
    return {QStringLiteral("select * from tb_retorno_bancario_registros where id_retorno = "
                           ":id_retorno order by sequencial_registro"),
            {}};
}

TArquivoRetornoProcesso::TArquivoRetornoProcesso(TFabricaConexao fabrica, QString usuario)
    : FFabrica(std::move(fabrica)), FUsuario(std::move(usuario))
{
}

TArquivoRetornoProcesso::~TArquivoRetornoProcesso() { Aguardar(); }

TResultadoRetorno TArquivoRetornoProcesso::Importar(const IArquivoRetornoLayout &layout,
                                                    const QString &nomeArquivo,
                                                    const TProgresso &progresso)
{
    const RInfoHeader header = layout.getInfoHeader();
    const std::vector<RInfoRegistro> registros = layout.getRegistros();

    // Lines are keyed by file and record number: a repeated number would drop a payment.
    std::set<int32_t> numeros;
    for (const RInfoRegistro &registro : registros)
        if (!numeros.insert(registro.RegistroSequencial).second)
            return {false, -1, QStringLiteral("Arquivo Inválido:"),
                    QStringLiteral("Campo G8 (") + Pos(registro.conteudo, 101, 108) +
                        QStringLiteral("): Número sequencial de registro repetido no arquivo")};

    try {
        TConexaoDoPasso conexao(FFabrica);
        TSqlConnection &sql = conexao.Sql();
        sql.StartTransaction();
        const QDateTime agora = HoraDoServidor(sql);

        QSqlQuery existe = Preparar(sql, QStringLiteral(
            "SELECT COUNT(*) FROM TB_RETORNO_BANCARIO WHERE BANCO = ? AND NUMERO_CONVENIO = ? "
            "AND SEQUENCIAL_ARQUIVO = ?"));
        Executar(existe, {header.BancoCodigo, header.ConvenioNumero, header.ArquivoNumeroSequencial});
        if (existe.next() && existe.value(0).toInt() > 0)
            return {false, -1, QString(), QStringLiteral("Esse arquivo já foi importado.")};

        QSqlQuery id = Preparar(sql, QStringLiteral("SELECT GEN_ID(TB_RETORNO_BANCARIO_PK, 1) FROM RDB$DATABASE"));
        Executar(id, {});
        if (!id.next())
            ErroSql(id);
        const int32_t idRetorno = id.value(0).toInt();

        QSqlQuery arquivo = Preparar(sql, QStringLiteral(
            "INSERT INTO TB_RETORNO_BANCARIO (ID, BANCO, NUMERO_CONVENIO, SEQUENCIAL_ARQUIVO, "
            "NOME_ARQUIVO, LEIAUTE_ARQUIVO, QTD_REGISTROS, STATUS, DATA_HORA, USUARIO, CONTEUDO) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, 'I', ?, ?, ?)"));
        Executar(arquivo, {idRetorno, header.BancoCodigo, header.ConvenioNumero,
                           header.ArquivoNumeroSequencial, nomeArquivo.left(100), layout.getName(),
                           header.QtdRegistros, agora, FUsuario, header.ArquivoConteudo});

        QSqlQuery linha = Preparar(sql, QStringLiteral(
            "INSERT INTO TB_RETORNO_BANCARIO_REGISTROS (ID, ID_RETORNO, SEQUENCIAL_REGISTRO, "
            "TIPO_REGISTRO, ID_DAM, TIPO_DAM, DATA_VENCIMENTO, DATA_PAGAMENTO, VALOR_DAM, "
            "VALOR_RECEBIDO, STATUS, ERRO, DATA_HORA, USUARIO, CONTEUDO) VALUES "
            "(NEXT VALUE FOR TB_RETORNO_BANCARIO_R_PK, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        const int total = static_cast<int>(registros.size());
        if (progresso)
            progresso(0, total);
        int feitos = 0;
        for (const RInfoRegistro &r : registros) {
            const bool erro = !r.erro.isEmpty();
            Executar(linha, {idRetorno, r.RegistroSequencial, r.RegistroTipo,
                             r.id_dam > 0 ? QVariant(r.id_dam) : Nulo(QMetaType::Int),
                             DataOuZero(r.data_vencimento), DataOuZero(r.data_pagamento),
                             r.valor_dam, r.valor_recebido,
                             erro ? QStringLiteral("E") : QStringLiteral("I"),
                             erro ? QVariant(r.erro.left(255)) : Nulo(QMetaType::QString), agora,
                             FUsuario, r.conteudo});
            if (progresso)
                progresso(++feitos, total);
        }
        sql.Commit();
        return {true, idRetorno, QString(), QString()};
    } catch (const std::exception &) {
        return {false, -1, QStringLiteral("Erro ao salvar arquivo:"), ErroGravacao};
    }
}

TResultadoRetorno TArquivoRetornoProcesso::Localizar(int32_t idRetorno,
                                                     const TConsultaLinhasRetorno &consulta,
                                                     const TProgresso &progresso)
{
    return Processar(idRetorno, consulta, progresso, false);
}

TResultadoRetorno TArquivoRetornoProcesso::Baixar(int32_t idRetorno,
                                                  const TConsultaLinhasRetorno &consulta,
                                                  const TProgresso &progresso)
{
    return Processar(idRetorno, consulta, progresso, true);
}

TResultadoRetorno TArquivoRetornoProcesso::Processar(int32_t idRetorno,
                                                     const TConsultaLinhasRetorno &consulta,
                                                     const TProgresso &progresso, bool baixar)
{
    try {
        TConexaoDoPasso conexao(FFabrica);
        TSqlConnection &sql = conexao.Sql();
        sql.StartTransaction();
        const QDateTime agora = HoraDoServidor(sql);

        // The lines of the form's query, read before any change.
        QSqlQuery linhas(sql.Database());
        linhas.setForwardOnly(true);
        if (!linhas.prepare(consulta.SQL))
            ErroSql(linhas);
        for (auto p = consulta.Parametros.cbegin(); p != consulta.Parametros.cend(); ++p)
            linhas.bindValue(QLatin1Char(':') + p.key(), p.value());
        linhas.bindValue(QStringLiteral(":id_retorno"), idRetorno);
        if (!linhas.exec())
            ErroSql(linhas);
        std::vector<int32_t> alvos;
        const int cId = linhas.record().indexOf(QStringLiteral("ID"));
        if (cId < 0)
            throw Tarvik::Exception(QStringLiteral("A consulta das linhas não traz a coluna ID."));
        while (linhas.next())
            alvos.push_back(linhas.value(cId).toInt());
        linhas.finish();

        // By its key: a file's record numbers are unique, so the key names the same line as the
        // file and record number do.
        QSqlQuery ler = Preparar(sql, QStringLiteral(
            "SELECT ID, STATUS, ID_DAM, DATA_PAGAMENTO, VALOR_RECEBIDO, ID_RETORNO, SEQUENCIAL_REGISTRO "
            "FROM TB_RETORNO_BANCARIO_REGISTROS WHERE ID = ?"));
        QSqlQuery dam = Preparar(sql, QStringLiteral(
            "SELECT D.STATUS, D.TIPO_BAIXA, T.DESCRICAO FROM TB_DAM D "
            "LEFT JOIN TI_DAM_TIPO T ON T.COD_DAM_TIPO = D.ID_TIPO_DAM WHERE D.ID_DAM = ?"));
        QSqlQuery gravar = Preparar(sql, QStringLiteral(
            "UPDATE TB_RETORNO_BANCARIO_REGISTROS SET STATUS = ?, ERRO = ?, "
            "TIPO_DAM = COALESCE(CAST(? AS VARCHAR(50)), TIPO_DAM), DATA_HORA = ?, USUARIO = ? WHERE ID = ?"));

        const int total = static_cast<int>(alvos.size());
        if (progresso)
            progresso(0, total);
        int feitos = 0;
        bool pagou = false;
        for (const int32_t alvo : alvos) {
            Executar(ler, {alvo});
            if (ler.next() && ler.value(5).toInt() == idRetorno) {
                const int32_t id = ler.value(0).toInt();
                const QString status = ler.value(1).toString();
                const QVariant idDam = ler.value(2);
                const QDate pagamento = ler.value(3).toDateTime().date();
                const double recebido = ler.value(4).toDouble();
                const int32_t retorno = ler.value(5).toInt();
                const int32_t sequencial = ler.value(6).toInt();
                ler.finish();

                const bool trata = baixar ? status == QLatin1String("L")
                                          : (status == QLatin1String("I") || status == QLatin1String("E")) &&
                                                !idDam.isNull();
                if (trata) {
                    QString novoStatus, erro;
                    QVariant tipoDam = Nulo(QMetaType::QString);
                    Executar(dam, {idDam});
                    const bool existe = dam.next();
                    const QString statusDam = existe ? dam.value(0).toString() : QString();
                    QString tipoBaixa = existe ? dam.value(1).toString() : QString();
                    const QString descricao = existe ? dam.value(2).toString() : QString();
                    dam.finish();
                    if (baixar && existe) {
                        TBaixaDam baixa;
                        baixa.IdDam = idDam.toInt();
                        baixa.DataPagamento = pagamento;
                        baixa.ValorPago = recebido;
                        baixa.TipoBaixa = QStringLiteral("R");
                        baixa.RetornoId = retorno;
                        baixa.RetornoSequencialRegistro = sequencial;
                        switch (PagarDamSeNaoPago(sql, baixa, &tipoBaixa)) {
                        case TResultadoBaixaDam::Paga:
                            novoStatus = QStringLiteral("B");
                            tipoDam = descricao;
                            pagou = true;
                            break;
                        case TResultadoBaixaDam::JaPaga:
                            novoStatus = QStringLiteral("E");
                            erro = QStringLiteral("DAM já está pago. Tipo de baixa = ") + tipoBaixa;
                            break;
                        case TResultadoBaixaDam::NaoLocalizada:
                            novoStatus = QStringLiteral("E");
                            erro = QStringLiteral("DAM não localizado");
                            break;
                        }
                    } else if (!existe) {
                        novoStatus = QStringLiteral("E");
                        erro = QStringLiteral("DAM não localizado");
                    } else if (statusDam == QLatin1String("P")) {
                        novoStatus = QStringLiteral("E");
                        erro = QStringLiteral("DAM já está pago. Tipo de baixa = ") + tipoBaixa;
                    } else {
                        novoStatus = QStringLiteral("L");
                        tipoDam = descricao;
                    }
                    Executar(gravar, {novoStatus, erro.isEmpty() ? Nulo(QMetaType::QString) : QVariant(erro),
                                      tipoDam, agora, FUsuario, id});
                }
            }
            if (progresso)
                progresso(++feitos, total);
        }
        if (pagou) {
            QSqlQuery arquivo = Preparar(sql, QStringLiteral(
                "UPDATE TB_RETORNO_BANCARIO SET STATUS = 'P' WHERE ID = ? AND STATUS <> 'P'"));
            Executar(arquivo, {idRetorno});
        }
        sql.Commit();
        return {true, idRetorno, QString(), QString()};
    } catch (const std::exception &e) {
        return {false, idRetorno,
                baixar ? QStringLiteral("Erro na baixa dos DAMs:") : QStringLiteral("Erro ao localizar DAMs:"),
                QStringLiteral("Nada foi alterado. ") + QString::fromUtf8(e.what())};
    }
}

bool TArquivoRetornoProcesso::Iniciar(std::function<TResultadoRetorno()> passo, TConclusao conclusao)
{
    bool livre = false;
    if (!FOcupado.compare_exchange_strong(livre, true))
        return false;
    if (FTrabalho.joinable())
        FTrabalho.join();
    FTrabalho = std::thread([this, passo = std::move(passo), conclusao = std::move(conclusao)] {
        const TResultadoRetorno resultado = passo();
        if (conclusao)
            conclusao(resultado);
        FOcupado = false;
    });
    return true;
}

bool TArquivoRetornoProcesso::IniciarImportacao(IArquivoRetornoLayoutPtr layout,
                                                const QString &nomeArquivo, TProgresso progresso,
                                                TConclusao conclusao)
{
    return Iniciar([this, layout, nomeArquivo, progresso] { return Importar(*layout, nomeArquivo, progresso); },
                   std::move(conclusao));
}

bool TArquivoRetornoProcesso::IniciarLocalizacao(int32_t idRetorno, TConsultaLinhasRetorno consulta,
                                                 TProgresso progresso, TConclusao conclusao)
{
    return Iniciar([this, idRetorno, consulta, progresso] { return Localizar(idRetorno, consulta, progresso); },
                   std::move(conclusao));
}

bool TArquivoRetornoProcesso::IniciarBaixa(int32_t idRetorno, TConsultaLinhasRetorno consulta,
                                           TProgresso progresso, TConclusao conclusao)
{
    return Iniciar([this, idRetorno, consulta, progresso] { return Baixar(idRetorno, consulta, progresso); },
                   std::move(conclusao));
}

void TArquivoRetornoProcesso::Aguardar()
{
    if (FTrabalho.joinable())
        FTrabalho.join();
}
