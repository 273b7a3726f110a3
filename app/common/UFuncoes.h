#pragma once
// The desktop's general functions, as classes of static functions without state: check digits,
// CPF/CNPJ/NIT validation, amounts in words, rounding, dates, regular expressions.
// TFormatador (CPF and CNPJ layouts) comes with UStringUtils.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Entity.h"
#include "Tarvik.Persistence.Interfaces.h"
#include "UStringUtils.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QFileDevice;
class QImage;
class QLineEdit;
class QThread;
struct TDam;
struct TConvenio;

class TFuncoes {
public:
    // Runs the procedure on a worker thread under the wait window (TFAguarde), with the message
    // shown first; or a wait-window procedure (TProcAguarde), which sets the message as it goes.
    // Spelled out here so that the functions' users do not include the window's header.
    static void ShowProcess(const std::function<void()> &Proc, const QString &AMensagem = QString());
    static void ShowProcess(const std::function<void(const std::function<void(const QString &)> &)> &Proc);

    // Check digits. A character other than a digit raises Tarvik::EConvertError.
    // Modulus 10 with weights 2, 1, 2, 1 ... from the last digit (collection bar codes).
    static QString DigitoModulo10(const QString &_codigo);
    // Modulus 11 with weights 2 to 9 from the last digit, again from 2 after 9.
    static QString DigitoModulo11(const QString &_codigo);

    // 14 digits with valid check digits; another length gives false, a non-digit raises.
    static bool ValidaCNPJ(const QString &_CNPJ);
    // The CPF test on the digits of the text (a formatted CPF passes).
    static bool ValidaCPF(const QString &_CPF);
    // NIT/PIS: 11 characters, weights 3, 2, 9 ... 2 over the first ten; a non-digit raises.
    static bool ValidaNITPIS(const QString &NITPIS);

    static QString getSomenteNumeros(const QString &Str);
    // True when every character is a digit (also for the empty text).
    static bool temSomenteNumeros(const QString &Str);
    static QString RetiraPrimeiroZero(const QString &Str);

    // Amount in Portuguese words with "real"/"reais" and "centavo(s)".
    static QString ValorPorExtenso(double vlr);
    // A whole number in words, without currency words.
    template <std::integral T> static QString ValorPorExtenso(T vlr)
    {
        return ValorPorExtenso(static_cast<double>(vlr), false);
    }
    static QString ValorPorExtenso(double vlr, bool monetario);

    // Money steps: cut toward zero, or round with ties to even, at that many decimals.
    static double TruncarValor(double Valor, int DecimalPlaces);
    static double ArredondarValor(double Valor, int DecimalPlaces);

    // "dd/mm/yyyy", "yyyy-mm-dd", "dd.mm.yyyy" ... (separators "-", "." and "/").
    static QDate DateFromString(const QString &s);
    // The edit's text as a date in the short date format; raises Tarvik::EConvertError.
    static QDate dataMaskEdit(const QLineEdit *obj);
    static bool dataValidaMaskEdit(const QLineEdit *obj);
    // Whole days between two dates, never negative.
    static int64_t QtdDiasEntre(const QDate &data1, const QDate &data2);
    static int64_t QtdDiasEntre(const QDateTime &data1, const QDateTime &data2);
    // Age in whole years of a birth date typed in the short date format: "1 ano ", "42 anos ",
    // empty for a text that is no date, a date after today, or an age of 0.
    static QString CalcularIdade(const QString &data);
    static QString CalcularIdade(const QString &data, const QDate &hoje);

    // The database server's date and date-time: every stamped date comes from here.
    static QDate getDataCliente();
    static QDateTime getDataHoraCliente();
    // Where the calling thread's database lives ("host/port:path") and the engine's version.
    static QString getPathBanco();
    static QString getVersaoBanco();
    // The highest invoice automatic code of a day (codes are yymmdd followed by three digits);
    // 0 when there is none.
    static int64_t getUltimoCodigoData(const QDate &data);
    // The same for a day number as the codes hold it (yymmdd).
    static int64_t getUltimoCodigoDia(int64_t dias);
    // "first-second" per row of an internal table, lines joined by a carriage return. Table and
    // field names must be plain identifiers (checked before any SQL).
    static QString HintTabelaInterna(const QString &NomeTabela, const QStringList &Campos);
    // The field's values as a regular-expression alternation "(a|b|c)", each value escaped;
    // empty without rows.
    static QString ExpressaoRegularTabelaInterna(const QString &NomeTabela, const QString &campo);
    // The cartographic location "dddd.ssss.qqqq.llll.uuuu" of the property under AAlias as the
    // procedure localizacao_cartografica gives it, written as an expression: a listing's order by
    // it then runs no procedure for every row.
    static QString SqlLocalizacaoCartografica(const QString &AAlias);
    // The number in AColuna punctuated by its length as the procedure cpf_cnpj gives it (null
    // when blank or of another length), written as an expression.
    static QString SqlCpfCnpjFormatado(const QString &AColuna);
    // Left joins of the last permit of the taxpayer under AContribuinte (tb_alvara under AAlvara,
    // its type under ATipo), the permit the procedure contribuinte_ultimo_alvara gives: the latest
    // launch date, the greater key on the same day. A join, not a procedure run for every row.
    static QString SqlJuncaoUltimoAlvara(const QString &AContribuinte, const QString &AAlvara, const QString &ATipo);

    // Operating-system functions; what reaches the desktop goes through Tarvik::UserInteraction().
    // Opens a file or an address with the desktop's default handler; false when it could not.
    static bool AbrirURL(const QString &url);
    // Starts the command line (program and arguments split as a shell would, but run without
    // one) and does not wait; false when it did not start.
    static bool CreateProcessSimple(const QString &cmd);
    // Ends every process of the current user whose executable name or full path equals
    // ExeFileName, ignoring case; true when at least one was ended.
    static bool MatarProcesso(const QString &ExeFileName);
    // Adds the names of the entries of ASource's folder that match its mask ("dir/*.txt";
    // case ignored), except names beginning with ".", and sorts the whole list.
    static void ListarArquivos(const QString &ASource, QStringList &ADirList);
    // The file's size in bytes; -1 when it does not exist or is a folder.
    static int64_t getFileSize(const QString &filename);

    // The database functions (server clock, codes, SELIC ...) run on the calling thread's
    // connection, which the shell hands out; it installs the provider at start-up.
    using TConnectionProvider = std::function<Tarvik::IDBConnectionPtr()>;
    static void SetConnectionProvider(TConnectionProvider provider);
    // The calling thread's connection; raises Tarvik::ETarvikCoreException before the shell
    // installed the provider.
    static Tarvik::IDBConnectionPtr Connection();
};

// CPF and CNPJ tests on the text as given: a non-digit makes it invalid, never raises.
class TValidacao {
public:
    static bool ValidaCNPJ(const QString &_CNPJ);
    static bool ValidaCPF(const QString &_CPF);
};

// Formatting while typing.
class TDigitador {
public:
    // Lays the edit's text out as a CNPJ when it is not already; the caret goes to the end.
    static void CNPJ(QLineEdit *edit);
    // The edit's hint lists the codes of an internal table (after its own hint) and the edit
    // accepts only those codes (the first field's values).
    static void CampoTabelaInterna(QLineEdit *edit, const QString &tabela, const QStringList &Campos);
};

class TExpressaoRegular {
public:
    // True when the expression finds a match in the text (false for an invalid expression).
    static bool match(const QString &Expr, const QString &Texto);
};

class TFuncoesData {
public:
    // Whole days between two dates or date-times, whatever their order.
    static int64_t DiasEntre(const QDate &data1, const QDate &data2);
    static int64_t DiasEntre(const QDateTime &data1, const QDateTime &data2);
};

class TFuncoesVersao {
public:
    // The version of this build.
    static QString VersaoSistema();
    // True when the dotted version is newer than this build's, part by part as integers; parts
    // missing from a shorter version read as 0, parts beyond this build's count are not looked
    // at. A part that is no number raises Tarvik::EConvertError.
    static bool IsNewVersion(const QString &version);
    // The build number given at build time (TARVIK_BUILD_NUMBER), 0 by default.
    static int getBuildNumber();
};

class TFuncoesCidade {
public:
    // True when another city has that IBGE code.
    static bool existe(const QString &ibge, int32_t id_cidade);
};

class TFuncoesTomador {
public:
    // True when a service taker has the digits of _cpf_cnpj (other than _id, when _id is not 0).
    static bool ExisteTomador(const QString &_cpf_cnpj, int32_t _id);
    // True when the service taker exists and is a public body.
    static bool getTomadorOrgaoPublico(int32_t _id_tomador);
    static bool PodeApagarTomador(int32_t id_tomador);
};

class TFuncoesConvenio {
public:
    // The collection agreement of a revenue code; 0 when the code or its agreement is missing.
    static int32_t id_convenio(int32_t id_receita);
    // The first agreement found among the DAM's revenue lines 1 to 5; 0 when none.
    static int32_t id_convenio(const TDam &dam);
    // The same through a given data-access object (a worker's own connection).
    static int32_t id_convenio(Tarvik::IDAO<> &dao, const TDam &dam);
    // The agreement an association names: its key while unread, else the target's id; 0 for none.
    static int32_t id_convenio(const Tarvik::TLazy<TConvenio> &convenio);
};

class TFuncoesSelic {
public:
    // 1 plus the monthly SELIC rates of the months strictly between the due month and the
    // payment month.
    static double selic_acumulada(const QDate &data_vencimento, const QDate &data_pagamento);
};

class TFuncoesCnae {
public:
    // A row of that section, denomination and version whose other levels equal the arguments,
    // or are null where the argument is empty.
    static bool existeCnae(const QString &sessao, const QString &divisao, const QString &grupo, const QString &classe,
                           const QString &subclasse, const QString &denominacao, const QString &versao);
    static bool existeCnaesVersao(const QString &versao);
    // The denomination of the subclass; empty when there is none.
    static QString getDenominacao(const QString &subclasse);
    // With a table: the generator advanced by nIncremento. Without: the generator set to
    // nIncremento, answering 0. The name must be a plain identifier (checked before any SQL).
    static int64_t pGenerator(const QString &nome, const QString &sTabela, int32_t nIncremento);
};

class TFuncoesReceitaFederal {
public:
    // Takes the document kind ("CPF" or "CNPJ"); there is no federal-revenue query to make.
    static void ConsultarCpfCnpj(const QString &ATipo);
};

// A statement running on a thread of its own (TBDProcedures::ExecuteScriptThread).
class TExecucaoScript {
public:
    explicit TExecucaoScript(const QString &ASql);
    ~TExecucaoScript();
    TExecucaoScript(const TExecucaoScript &) = delete;
    TExecucaoScript &operator=(const TExecucaoScript &) = delete;

    // Waits for the end; answers the failure's text, empty when the statement ran.
    QString Aguardar();
    bool Terminada() const { return FTerminada; }

private:
    std::atomic<bool> FTerminada{false};
    QString FFalha;
    std::mutex FMutex;
    std::thread FThread;
};
using TExecucaoScriptPtr = std::shared_ptr<TExecucaoScript>;

class TBDProcedures {
public:
    static TExecucaoScriptPtr TrimTabelasThread();
    // Runs the statement on a thread of its own with a connection of its own, in a transaction
    // that is rolled back on failure. The run is owned: its handle answers the failure to the
    // caller (Aguardar), and the program's orderly end waits for every run still going
    // (AguardarScripts). The statement text is copied before the thread starts.
    static TExecucaoScriptPtr ExecuteScriptThread(const QString &ASql);
    // Waits for every statement thread started; answers the failures of those nobody waited for.
    static QStringList AguardarScripts();
};

// Facts about the workstation written into every log row.
class TFuncoesEstacao {
public:
    static QString getHostname();
    static QString getIP();
    static void getIPAddressList(QStringList &List);
    // The identifier of the filesystem holding the current folder, as a signed 32-bit decimal;
    // empty when it cannot be read.
    static QString getSerialHD();
    static QString getSO();
    static QString getSOUsername();
    static QString getVariaveisAmbiente();
};

// Why a file could not be written, in Portuguese (the platform's own text is English): the
// folder that is missing or closed to writing, or a failed write.
class TFuncoesArquivo {
public:
    static QString MotivoFalhaGravacao(const QFileDevice &AArquivo, const QString &ACaminho);
};

class TFuncoesImagem {
public:
    // Scales the picture to the height, keeping its aspect ratio (width rounded), and stores it
    // again as a JPEG of quality 95. An empty picture or a height below 1 leaves it unchanged.
    static void RedimensionarImagem(QImage &AImage, int newHeight);
};

// Clearance-certificate rules, on the calling thread's connection.
class TFuncoesCertidaoNegativa {
public:
    // True when the taxpayer has a launched DAM due before the server's date with no paid DAM of
    // the same kind and document.
    static bool ContribuintePossuiDebitos(int32_t _id_contribuinte);
    // Takes the next certificate number and advances it in one statement that commits on its own,
    // so that two workstations never take the same number.
    static int32_t getProxNumero();
    static void IncrementarProximoNumero();
    // A next number typed in the parameters form: at least 1 and above every issued number.
    static bool ProxNumeroValido(int32_t prox_numero);
    // 16 lower-case hexadecimal characters.
    static QString getCodigoAutenticidade();
    // Checks "LAN_CERT_EMI", refuses a positive certificate with a warning box, else shows the
    // certificate's preview. Defined with the desktop's functions (app_common_ui).
    static void ImprimirCertidaoNegativa(int32_t _id_certidao);
};
