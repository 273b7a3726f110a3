/*
 * Stores a bank return file and its payment lines, matches the lines to DAMs and pays the matched
 * ones. A line's STATUS carries it from step to step: Importar writes "I" or "E", Localizar turns
 * such lines into "L", and Baixar takes "L" lines alone and makes them "B", so the steps must run
 * in that order. Localizar and Baixar share Processar and differ by one flag. TConexaoDoPasso
 * gives a step its connection and rolls back whatever was not committed. Iniciar runs a step on a
 * worker thread, with FOcupado refusing a second start meanwhile.
 */
#include "UArquivoRetornoProcesso.h"

#include "UOpcoesPagamentoIPTU.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <map>
#include <set>
#include <stdexcept>

using Tarvik::TSqlConnection;

namespace {

// The columns are not null: a date that did not read is stored as the zero date.
const QDateTime DataZero(QDate(1899, 12, 30), QTime(0, 0));

// Turns the error left in the query into an exception. Call it before the query is used again,
// since lastError describes the latest operation.
[[noreturn]] void ErroSql(const QSqlQuery &query)
{
    throw Tarvik::Exception(query.lastError().text());
}

// Prepares a statement with positional or no parameters, raising when the server refuses it.
QSqlQuery Preparar(TSqlConnection &conexao, const QString &sql)
{
    QSqlQuery query(conexao.Database());
    // Forward-only results are not cached, so callers may walk them with next() alone; the mode
    // has to be set before the statement runs.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        ErroSql(query);
    return query;
}

// Binds by position, so valores must follow the order of the question marks in the SQL. A prepared
// query can go through here many times with new values.
void Executar(QSqlQuery &query, const QVariantList &valores)
{
    for (int i = 0; i < valores.size(); ++i)
        query.bindValue(i, valores[i]);
    if (!query.exec())
        ErroSql(query);
}

// A null that still carries its type, so that a parameter is bound as a null of the column's kind.
QVariant Nulo(QMetaType::Type tipo) { return QVariant(QMetaType(tipo)); }

QDateTime HoraDoServidor(TSqlConnection &conexao)
{
    // RDB$DATABASE holds exactly one row, so this yields one value; the rows a step writes share
    // it instead of the workstation's clock.
    QSqlQuery query = Preparar(conexao, QStringLiteral("SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE"));
    Executar(query, {});
    if (!query.next())
        ErroSql(query);
    return query.value(0).toDateTime();
}

QVariant DataOuZero(const QDate &data)
{
    // The zero date written here is the one PodePagar refuses later, so the two must keep using
    // the same constant.
    return data.isValid() ? QDateTime(data, QTime(0, 0)) : DataZero;
}

// The connection of a step, disconnected when the step ends.
class TConexaoDoPasso {
public:
    // Opens the connection on the thread that runs the step, as the object is created inside the
    // step itself.
    explicit TConexaoDoPasso(const TArquivoRetornoProcesso::TFabricaConexao &fabrica)
        : FConexao(fabrica()), FSql(Tarvik::RequireFireDacAdapter(FConexao).Connection())
    {
    }
    // Covers every way out of a step: after a commit there is no transaction left and it just
    // disconnects, while an exception or early exit leaves one open, which is undone here.
    ~TConexaoDoPasso()
    {
        // An exception leaving a destructor while another is unwinding would end the program, so
        // errors of the cleanup are swallowed.
        try {
            if (FSql.InTransaction())
                FSql.Rollback();
            FConexao->Disconnect();
        } catch (...) {
        }
    }
    TSqlConnection &Sql() { return FSql; }

private:
    // Must stay declared before FSql: members are initialised in declaration order, and FSql
    // refers to the connection obtained from this one.
    Tarvik::IDBConnectionPtr FConexao;
    TSqlConnection &FSql;
};

const QString ErroGravacao = QStringLiteral("Não foi possível gravar o arquivo de retorno no banco de dados");

// An import that lost the race for the bank's lock starts again, at most this many times.
constexpr int MaximoTentativas = 10;

// Another import held the bank's lock and committed after this transaction began.
class EImportacaoConcorrente : public std::runtime_error {
public:
    // Derives from std::runtime_error so that, when the last attempt fails too, the general
    // handler of Importar turns it into the ordinary save error.
    EImportacaoConcorrente() : std::runtime_error("importação concorrente") {}
};

// Imports of one bank's files run one at a time: the bank's row is locked before the file is
// looked for, so two workstations importing one file cannot both store it. False when no bank
// has the code.
bool TravarBanco(TSqlConnection &conexao, const QString &codigo)
{
    // The lock lasts until the transaction ends, so the caller keeps it through its search for the
    // file and its inserts. Executar is not used because a lock conflict has to be told apart from
    // other errors.
    QSqlQuery trava = Preparar(conexao, QStringLiteral("SELECT ID_BANCO FROM TC_BANCO WHERE CODIGO = ? WITH LOCK"));
    trava.bindValue(0, codigo);
    bool existe = false;
    if (trava.exec())
        while (trava.next()) // rows are locked as they are fetched
            existe = true;
    // next() returns false both at the end of the rows and when a fetch fails, so the error is
    // looked at after the loop as well as after exec.
    const QSqlError erro = trava.lastError();
    if (erro.isValid()) {
        // Firebird's update conflict: the other import has ended, a new transaction sees its file.
        const QString texto = erro.text();
        // The conflict is recognised by code or by message text, as either one is enough to ask
        // for a new attempt; other errors are raised as they are.
        if (erro.nativeErrorCode() == QLatin1String("-913") ||
            texto.contains(QLatin1String("update conflicts"), Qt::CaseInsensitive) ||
            texto.contains(QLatin1String("deadlock"), Qt::CaseInsensitive))
            throw EImportacaoConcorrente();
        ErroSql(trava);
    }
    return existe;
}

// A line pays its DAM only when its date and amount read: a line stored before the reader
// checked them may still hold the zero date or an amount of zero or less.
bool PodePagar(const QDate &pagamento, double recebido)
{
    // The zero date 1899-12-30 is a valid QDate, hence the separate comparison: with it, or with
    // 0.00 or -5.00 received, the answer is false.
    return pagamento.isValid() && pagamento > DataZero.date() && recebido > 0;
}

} // namespace

// Keeps a reference to the connection, which must outlive this object. The test for a null STATUS
// is needed because in SQL NULL <> 'P' is not true, and a DAM without status would never be paid.
TPagamentoDam::TPagamentoDam(TSqlConnection &conexao)
    : FConexao(conexao), FPagar(Preparar(conexao, QStringLiteral(
          "UPDATE TB_DAM SET DATA_PAGAMENTO = ?, VALOR_PAGO = ?, TIPO_BAIXA = ?, RETORNO_ID = ?, "
          "RETORNO_SEQUENCIAL_REGISTRO = ?, STATUS = 'P' "
          "WHERE ID_DAM = ? AND (STATUS IS NULL OR STATUS <> 'P') RETURNING ID_DAM, ID_TIPO_DAM"))),
      FConsultar(Preparar(conexao, QStringLiteral("SELECT TIPO_BAIXA FROM TB_DAM WHERE ID_DAM = ?")))
{
}

// Tries the payment first and asks why only when no row changed, so the check and the write are
// one statement. idTipoDam is set only for Paga and tipoBaixaAnterior only for JaPaga; otherwise
// they keep the caller's value.
TResultadoBaixaDam TPagamentoDam::Pagar(const TBaixaDam &baixa, QString *tipoBaixaAnterior,
                                        QVariant *idTipoDam)
{
    // The order is that of the placeholders in FPagar. A payment without a return file writes
    // nulls in RETORNO_ID and RETORNO_SEQUENCIAL_REGISTRO.
    Executar(FPagar, {baixa.DataPagamento.isValid() ? QVariant(baixa.DataPagamento) : Nulo(QMetaType::QDate),
                      baixa.ValorPago, baixa.TipoBaixa,
                      baixa.RetornoId ? QVariant(*baixa.RetornoId) : Nulo(QMetaType::Int),
                      baixa.RetornoSequencialRegistro ? QVariant(*baixa.RetornoSequencialRegistro)
                                                      : Nulo(QMetaType::Int),
                      baixa.IdDam});
    // The returned key is null when the guard let no row through.
    const bool paga = FPagar.next() && !FPagar.value(0).isNull();
    // The type comes from the RETURNING row and must be read before finish() discards it.
    if (paga && idTipoDam)
        *idTipoDam = FPagar.value(1);
    // Releases the result so that the same prepared statement can run for the next DAM.
    FPagar.finish();
    if (paga) {
        // One charge is enough to write all three: with Multa 2.50 alone, MULTA becomes 2.50 and
        // JUROS and DESCONTO become null. With none given, the columns are left as they were.
        if (baixa.Multa || baixa.Juros || baixa.Desconto) {
            if (!FEncargos)
                FEncargos.emplace(Preparar(FConexao, QStringLiteral(
                    "UPDATE TB_DAM SET MULTA = ?, JUROS = ?, DESCONTO = ? WHERE ID_DAM = ?")));
            const auto valor = [](const std::optional<double> &v) { return v ? QVariant(*v) : Nulo(QMetaType::Double); };
            Executar(*FEncargos, {valor(baixa.Multa), valor(baixa.Juros), valor(baixa.Desconto), baixa.IdDam});
        }
        return TResultadoBaixaDam::Paga;
    }

    // Reached only when the update changed nothing: a row found here was held back by its "P"
    // status, and no row means the DAM does not exist.
    Executar(FConsultar, {baixa.IdDam});
    const bool existe = FConsultar.next();
    if (existe && tipoBaixaAnterior)
        *tipoBaixaAnterior = FConsultar.value(0).toString();
    FConsultar.finish();
    return existe ? TResultadoBaixaDam::JaPaga : TResultadoBaixaDam::NaoLocalizada;
}

TConsultaLinhasRetorno TConsultaLinhasRetorno::Todas()
{
    // Selecting all columns satisfies the lookup by name in Processar, which also binds
    // :id_retorno; Parametros can therefore stay empty.
    return {QStringLiteral("select * from tb_retorno_bancario_registros where id_retorno = "
                           ":id_retorno order by sequencial_registro"),
            {}};
}

TArquivoRetornoProcesso::TArquivoRetornoProcesso(TFabricaConexao fabrica, QString usuario)
    : FFabrica(std::move(fabrica)), FUsuario(std::move(usuario))
{
}

// The worker uses this object, and destroying a std::thread that was not joined ends the program,
// so the step is waited for first.
TArquivoRetornoProcesso::~TArquivoRetornoProcesso() { Aguardar(); }

// Checks the record numbers before opening a connection, then tries the import in one transaction
// per attempt. Database failures come back as a result, not as an exception.
TResultadoRetorno TArquivoRetornoProcesso::Importar(const IArquivoRetornoLayout &layout,
                                                    const QString &nomeArquivo,
                                                    const TProgresso &progresso)
{
    const RInfoHeader header = layout.getInfoHeader();
    const std::vector<RInfoRegistro> registros = layout.getRegistros();

    // Lines are keyed by file and record number: a repeated number would drop a payment.
    std::set<int32_t> numeros;
    // insert() reports false for a number already seen: with records 1, 2, 2 the third line
    // refuses the whole file, and the message quotes its positions 101 to 108 as they stand.
    for (const RInfoRegistro &registro : registros)
        if (!numeros.insert(registro.RegistroSequencial).second)
            return {false, -1, QStringLiteral("Arquivo Inválido:"),
                    QStringLiteral("Campo G8 (") + TrechoDaLinha(registro.conteudo, 101, 108) +
                        QStringLiteral("): Número sequencial de registro repetido no arquivo")};

    try {
        TConexaoDoPasso conexao(FFabrica);
        TSqlConnection &sql = conexao.Sql();
        // Ends by returning or by throwing: conflicts 1 to 9 start again on the same connection,
        // and the tenth is passed to the outer handler.
        for (int tentativa = 1;; ++tentativa) {
            try {
                return ImportarNaTransacao(sql, layout, header, registros, nomeArquivo, progresso);
            } catch (const EImportacaoConcorrente &) {
                // The next attempt needs a new transaction, since the old one would go on seeing
                // the data without the other import's file.
                sql.Rollback();
                if (tentativa == MaximoTentativas)
                    throw;
            }
        }
    } catch (const std::exception &) {
        // The message is the same for every cause. The connection object has already been
        // destroyed here, so an open transaction is undone by now.
        return {false, -1, QStringLiteral("Erro ao salvar arquivo:"), ErroGravacao};
    }
}

// The order matters: lock the bank, look for the file, then insert. Refusals roll back and return
// a result; SQL errors are thrown with the transaction still open, for the caller to end.
TResultadoRetorno TArquivoRetornoProcesso::ImportarNaTransacao(TSqlConnection &sql,
                                                               const IArquivoRetornoLayout &layout,
                                                               const RInfoHeader &header,
                                                               const std::vector<RInfoRegistro> &registros,
                                                               const QString &nomeArquivo,
                                                               const TProgresso &progresso)
{
    sql.StartTransaction();
    if (!TravarBanco(sql, header.BancoCodigo)) {
        sql.Rollback();
        return {false, -1, QStringLiteral("Erro ao salvar arquivo:"),
                QStringLiteral("O banco %1 do arquivo de retorno não está cadastrado.").arg(header.BancoCodigo)};
    }
    // Read after the lock is obtained, so the stamp does not predate a wait for another import.
    const QDateTime agora = HoraDoServidor(sql);

    // A file is known by bank, agreement and sequence number, not by its name: a renamed copy is
    // still found.
    QSqlQuery existe = Preparar(sql, QStringLiteral(
        "SELECT COUNT(*) FROM TB_RETORNO_BANCARIO WHERE BANCO = ? AND NUMERO_CONVENIO = ? "
        "AND SEQUENCIAL_ARQUIVO = ?"));
    Executar(existe, {header.BancoCodigo, header.ConvenioNumero, header.ArquivoNumeroSequencial});
    if (existe.next() && existe.value(0).toInt() > 0) {
        sql.Rollback();
        return {false, -1, QString(), QStringLiteral("Esse arquivo já foi importado.")};
    }
    existe.finish();

    // The key is drawn before the insert because the lines need it as ID_RETORNO. Generators stand
    // outside transactions, so a rolled back import leaves a gap in the numbers.
    QSqlQuery id = Preparar(sql, QStringLiteral("SELECT GEN_ID(TB_RETORNO_BANCARIO_PK, 1) FROM RDB$DATABASE"));
    Executar(id, {});
    if (!id.next())
        ErroSql(id);
    const int32_t idRetorno = id.value(0).toInt();

    // STATUS is a literal, so there are ten values for eleven columns. The file stays "I" until
    // Baixar pays one of its lines.
    QSqlQuery arquivo = Preparar(sql, QStringLiteral(
        "INSERT INTO TB_RETORNO_BANCARIO (ID, BANCO, NUMERO_CONVENIO, SEQUENCIAL_ARQUIVO, "
        "NOME_ARQUIVO, LEIAUTE_ARQUIVO, QTD_REGISTROS, STATUS, DATA_HORA, USUARIO, CONTEUDO) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 'I', ?, ?, ?)"));
    Executar(arquivo, {idRetorno, header.BancoCodigo, header.ConvenioNumero,
                       header.ArquivoNumeroSequencial, nomeArquivo.left(100), layout.getName(),
                       header.QtdRegistros, agora, FUsuario, header.ArquivoConteudo});

    // Prepared once and run per line. TIPO_DAM starts empty and is filled in by Processar when the
    // DAM is found.
    QSqlQuery linha = Preparar(sql, QStringLiteral(
        "INSERT INTO TB_RETORNO_BANCARIO_REGISTROS (ID, ID_RETORNO, SEQUENCIAL_REGISTRO, "
        "TIPO_REGISTRO, ID_DAM, TIPO_DAM, DATA_VENCIMENTO, DATA_PAGAMENTO, VALOR_DAM, "
        "VALOR_RECEBIDO, STATUS, ERRO, DATA_HORA, USUARIO, CONTEUDO) VALUES "
        "(NEXT VALUE FOR TB_RETORNO_BANCARIO_R_PK, ?, ?, ?, ?, '', ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const int total = static_cast<int>(registros.size());
    if (progresso)
        progresso(0, total);
    int feitos = 0;
    // A line that read whole but has id_dam 0 is stored as "I" without a DAM, and Localizar passes
    // it by; a line with an error text is stored as "E".
    for (const RInfoRegistro &r : registros) {
        const bool erro = !r.erro.isEmpty();
        // A line that did not read whole keeps no DAM: locate never takes it, so it never pays.
        Executar(linha, {idRetorno, r.RegistroSequencial, r.RegistroTipo,
                         !erro && r.id_dam > 0 ? QVariant(r.id_dam) : Nulo(QMetaType::Int),
                         DataOuZero(r.data_vencimento), DataOuZero(r.data_pagamento),
                         r.valor_dam, r.valor_recebido,
                         erro ? QStringLiteral("E") : QStringLiteral("I"),
                         erro ? QVariant(r.erro.left(255)) : Nulo(QMetaType::QString), agora,
                         FUsuario, r.conteudo});
        if (progresso)
            progresso(++feitos, total);
    }
    // File and lines become visible together, and the bank's lock is released for the next import.
    sql.Commit();
    return {true, idRetorno, QString(), QString()};
}

// Marks lines "L" or "E" and changes no DAM. It may be repeated: lines in error that have a DAM
// are tried again, while "L" and "B" lines are left alone.
TResultadoRetorno TArquivoRetornoProcesso::Localizar(int32_t idRetorno,
                                                     const TConsultaLinhasRetorno &consulta,
                                                     const TProgresso &progresso)
{
    return Processar(idRetorno, consulta, progresso, false);
}

// Pays only lines that Localizar left as "L". A line becomes "B" or "E", so a second run does not
// take it again.
TResultadoRetorno TArquivoRetornoProcesso::Baixar(int32_t idRetorno,
                                                  const TConsultaLinhasRetorno &consulta,
                                                  const TProgresso &progresso)
{
    return Processar(idRetorno, consulta, progresso, true);
}

// Reads the chosen lines into memory, treats them one by one and commits once at the end. One
// line's refusal is recorded in that line and the run goes on; an SQL error undoes the whole run.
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
        // Bound after the form's parameters, so the step's own file number prevails over one of
        // the same name among them.
        linhas.bindValue(QStringLiteral(":id_retorno"), idRetorno);
        if (!linhas.exec())
            ErroSql(linhas);
        // The lines as the query read them, in its order; the run changes each line once.
        struct TLinha {
            int32_t Id, IdRetorno, Sequencial;
            QString Status;
            QVariant IdDam;
            QDate Pagamento;
            double Recebido;
        };
        // Holding all lines in memory gives the total for the progress and keeps the updates below
        // from touching a result still being read.
        std::vector<TLinha> alvos;
        const QSqlRecord colunas = linhas.record();
        // The SQL comes from outside, so a missing column is reported by name before anything is
        // changed.
        const auto coluna = [&](const char *nome) {
            const int indice = colunas.indexOf(QLatin1String(nome));
            if (indice < 0)
                throw Tarvik::Exception(QStringLiteral("A consulta das linhas não traz a coluna %1.")
                                            .arg(QLatin1String(nome)));
            return indice;
        };
        const int cId = coluna("ID"), cRetorno = coluna("ID_RETORNO"),
                  cSequencial = coluna("SEQUENCIAL_REGISTRO"), cStatus = coluna("STATUS"),
                  cDam = coluna("ID_DAM"), cPagamento = coluna("DATA_PAGAMENTO"),
                  cRecebido = coluna("VALOR_RECEBIDO");
        // Rows of another file are dropped even if the query returns them, so a step cannot change
        // lines outside idRetorno.
        while (linhas.next())
            if (linhas.value(cRetorno).toInt() == idRetorno)
                alvos.push_back({linhas.value(cId).toInt(), idRetorno, linhas.value(cSequencial).toInt(),
                                 linhas.value(cStatus).toString(), linhas.value(cDam),
                                 linhas.value(cPagamento).toDateTime().date(),
                                 linhas.value(cRecebido).toDouble()});
        linhas.finish();

        std::map<int, QString> tiposDam;
        QSqlQuery tipos = Preparar(sql, QStringLiteral("SELECT COD_DAM_TIPO, DESCRICAO FROM TI_DAM_TIPO"));
        Executar(tipos, {});
        while (tipos.next())
            tiposDam[tipos.value(0).toInt()] = tipos.value(1).toString();
        // A DAM without a type, or with a code not in the table, gets an empty description instead
        // of an error.
        const auto descricao = [&](const QVariant &tipo) {
            return tipo.isNull() ? QString() : tiposDam[tipo.toInt()];
        };

        QSqlQuery dam = Preparar(sql, QStringLiteral("SELECT STATUS, TIPO_BAIXA, ID_TIPO_DAM FROM TB_DAM WHERE ID_DAM = ?"));
        // A null type keeps the one already stored, so a line located earlier does not lose it
        // when its payment is refused. ERRO is replaced in any case, which clears the message of a
        // previous run.
        QSqlQuery gravar = Preparar(sql, QStringLiteral(
            "UPDATE TB_RETORNO_BANCARIO_REGISTROS SET STATUS = ?, ERRO = ?, "
            "TIPO_DAM = COALESCE(CAST(? AS VARCHAR(50)), TIPO_DAM), DATA_HORA = ?, USUARIO = ? WHERE ID = ?"));
        // Stays empty when only locating, so the payment statements are not even prepared then.
        std::optional<TPagamentoDam> pagamento;
        if (baixar)
            pagamento.emplace(sql);

        const int total = static_cast<int>(alvos.size());
        if (progresso)
            progresso(0, total);
        int feitos = 0;
        bool pagou = false;
        const QString jaPago = QStringLiteral("DAM já está pago. Tipo de baixa = ");
        const QString naoLocalizado = QStringLiteral("DAM não localizado");
        // A line that pays a launch the other option has paid still pays (money received); its
        // note says it is in duplicate, so that the office refunds it.
        const auto duplicidade = [&sql](int32_t AIdDam) {
            const auto pago = UOpcoesPagamentoIPTU::DamPagoOutraOpcao(sql.Database(), AIdDam);
            return pago ? UOpcoesPagamentoIPTU::MensagemDuplicidade(*pago) : QString();
        };
        const QString semLeitura =
            QStringLiteral("Data de Pagamento ou Valor Recebido inválido: a linha não baixa o DAM");
        for (const TLinha &linha : alvos) {
            // Posting takes "L" alone. Locating takes "I" and "E" but needs a DAM, which leaves
            // out the lines that did not read whole at import.
            const bool trata = baixar ? linha.Status == QLatin1String("L")
                                      : (linha.Status == QLatin1String("I") || linha.Status == QLatin1String("E")) &&
                                            !linha.IdDam.isNull();
            if (trata && !PodePagar(linha.Pagamento, linha.Recebido)) {
                // Stored before the reader refused such lines: it never pays, and a line already
                // in error keeps its own message.
                if (linha.Status != QLatin1String("E"))
                    Executar(gravar, {QStringLiteral("E"), semLeitura, Nulo(QMetaType::QString), agora,
                                      FUsuario, linha.Id});
            } else if (trata) {
                // Starts as "E", so each branch has to set another status to count as a success.
                QString novoStatus = QStringLiteral("E"), erro;
                QVariant tipoDam = Nulo(QMetaType::QString);
                if (baixar) {
                    TBaixaDam baixa;
                    baixa.IdDam = linha.IdDam.toInt();
                    baixa.DataPagamento = linha.Pagamento;
                    baixa.ValorPago = linha.Recebido;
                    baixa.TipoBaixa = QStringLiteral("R");
                    baixa.RetornoId = linha.IdRetorno;
                    baixa.RetornoSequencialRegistro = linha.Sequencial;
                    QString tipoBaixa;
                    QVariant idTipo;
                    // Two lines of one file for the same DAM: the first gets "B", and the second
                    // finds the "P" just written in this transaction and gets "E" with "Tipo de
                    // baixa = R".
                    switch (pagamento->Pagar(baixa, &tipoBaixa, &idTipo)) {
                    case TResultadoBaixaDam::Paga:
                        novoStatus = QStringLiteral("B");
                        tipoDam = descricao(idTipo);
                        pagou = true;
                        // The text here is a note, not a failure: a "B" or "L" line may carry one
                        // in ERRO, so success is judged by STATUS.
                        erro = duplicidade(baixa.IdDam);
                        break;
                    case TResultadoBaixaDam::JaPaga: erro = jaPago + tipoBaixa; break;
                    case TResultadoBaixaDam::NaoLocalizada: erro = naoLocalizado; break;
                    }
                } else {
                    // Only looks at the DAM. It may be paid by other means before Baixar runs,
                    // which is why Pagar checks the status again.
                    Executar(dam, {linha.IdDam});
                    if (!dam.next())
                        erro = naoLocalizado;
                    else if (dam.value(0).toString() == QLatin1String("P"))
                        erro = jaPago + dam.value(1).toString();
                    else {
                        novoStatus = QStringLiteral("L");
                        tipoDam = descricao(dam.value(2));
                    }
                    dam.finish();
                    if (novoStatus == QLatin1String("L"))
                        erro = duplicidade(linha.IdDam.toInt());
                }
                Executar(gravar, {novoStatus, erro.isEmpty() ? Nulo(QMetaType::QString) : QVariant(erro),
                                  tipoDam, agora, FUsuario, linha.Id});
            }
            // Counts skipped lines too, so the progress reaches the total.
            if (progresso)
                progresso(++feitos, total);
        }
        // One payment in this run is enough to mark the file "P"; lines in error do not prevent
        // it.
        if (pagou) {
            QSqlQuery arquivo = Preparar(sql, QStringLiteral(
                "UPDATE TB_RETORNO_BANCARIO SET STATUS = 'P' WHERE ID = ? AND STATUS <> 'P'"));
            Executar(arquivo, {idRetorno});
        }
        sql.Commit();
        return {true, idRetorno, QString(), QString()};
    } catch (const std::exception &e) {
        // "Nada foi alterado" holds because leaving the try block destroyed the connection object,
        // which rolled the transaction back.
        return {false, idRetorno,
                baixar ? QStringLiteral("Erro na baixa dos DAMs:") : QStringLiteral("Erro ao localizar DAMs:"),
                QStringLiteral("Nada foi alterado. ") + QString::fromUtf8(e.what())};
    }
}

// The exchange tests and sets FOcupado in one operation, so of two simultaneous calls just one
// starts its step.
bool TArquivoRetornoProcesso::Iniciar(std::function<TResultadoRetorno()> passo, TConclusao conclusao)
{
    bool livre = false;
    if (!FOcupado.compare_exchange_strong(livre, true))
        return false;
    // A finished thread stays joinable until joined, and assigning over it would end the program.
    // The wait is short, as the worker clears FOcupado as its last act.
    if (FTrabalho.joinable())
        FTrabalho.join();
    FTrabalho = std::thread([this, passo = std::move(passo), conclusao = std::move(conclusao)] {
        Tarvik::RunGuarded([&] {
            const TResultadoRetorno resultado = passo();
            if (conclusao)
                conclusao(resultado);
        });
        // Cleared after conclusao returns, so a step started from inside that callback is refused;
        // otherwise the worker would try to join itself.
        FOcupado = false;
    });
    return true;
}

bool TArquivoRetornoProcesso::IniciarImportacao(IArquivoRetornoLayoutPtr layout,
                                                const QString &nomeArquivo, TProgresso progresso,
                                                TConclusao conclusao)
{
    // The captured pointer keeps the layout alive during the step, but the object is shared, not
    // copied: do not load another file into it before the step ends.
    return Iniciar([this, layout, nomeArquivo, progresso] { return Importar(*layout, nomeArquivo, progresso); },
                   std::move(conclusao));
}

bool TArquivoRetornoProcesso::IniciarLocalizacao(int32_t idRetorno, TConsultaLinhasRetorno consulta,
                                                 TProgresso progresso, TConclusao conclusao)
{
    // The query, with its bound values, is copied into the worker, so the form may change its
    // filter while the step runs.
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
    // Must not be called from the step's callbacks, as a thread cannot join itself. Repeated calls
    // return at once, since a joined thread is no longer joinable.
    if (FTrabalho.joinable())
        FTrabalho.join();
}
