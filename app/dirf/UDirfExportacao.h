#pragma once
// The DIRF export without widgets: the checks of the entries, the user's settings, the sums of
// the emitted invoices of a public body, the record tree of the chosen layout year and the file.
// TFDirfAnual binds its controls to it.

#include "Tarvik.Persistence.Connection.h"
#include "UMensagemUsuario.h"
#include "UUsuarioConf.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What the user entered, as the editors hold it.
struct TDirfEntradas {
    int AnoReferencia = 2025;
    QString Tomador;         // the declarant's id as typed
    QString CnpjDeclarante;  // formatted or not: only its digits are used
    QString NomeDeclarante;
    QString ResponsavelCpf;  // with the mask's punctuation
    QString ResponsavelNome;
    QString ResponsavelDdd;
    QString ResponsavelTelefone;
    bool SomenteComImpostoRetido = true;
};

enum class TDirfCampo { Tomador, Cpf, Nome, Ddd, Telefone };

struct TDirfFalha {
    TDirfCampo Campo;
    TTipoMensagem Tipo;
    QString Mensagem;
};

// One provider-month of the query; the sums as the database's decimal text.
struct TDirfLancamento {
    int32_t IdContribuinte = 0;
    QString Nome;
    QString Tipo;
    QString CpfCnpj;
    int Mes = 0;
    QString TotalRendimentos;
    QString TotalInss;
    QString TotalIr;
};

class TDirfExportacao {
public:
    static constexpr int PrimeiroAno = 2015;
    static constexpr int UltimoAno = 2025;

    // The first entry that fails, in the order the user fixes them; none when all are filled.
    static std::optional<TDirfFalha> Verificar(const TDirfEntradas &AEntradas);
    // The entries into the settings (CPF, DDD and telephone as digits) and the settings stored.
    static void SalvarConfiguracao(const QString &AUsuario, TUsuarioConfJson &AConf, const TDirfEntradas &AEntradas);
    // The invoices of the calendar year summed per provider and month, ordered by CPF/CNPJ.
    static std::vector<TDirfLancamento> Consultar(const Tarvik::IDBConnectionPtr &AConexao, int32_t AIdTomador,
                                                  int AAnoCalendario, bool ASomenteComImpostoRetido);
    static QString SqlConsulta();
    // The lines of the declaration in the layout of AEntradas.AnoReferencia; empty for a year
    // without a layout. AProgresso is called once per row, with the rows done so far.
    static QStringList GerarLinhas(const TDirfEntradas &AEntradas, const std::vector<TDirfLancamento> &ALancamentos,
                                   const std::function<void(int)> &AProgresso = {});
    static bool TemLeiaute(int AAno) { return AAno >= PrimeiroAno && AAno <= UltimoAno; }

    // "dirf<year>_<yyyyMMdd_HHmmss>.txt".
    static QString NomeProposto(int AAno, const QDateTime &AAgora);
    // The folder "dirf" of the install folder, made when missing (a failure is left to the save).
    static QString PastaProposta();
    // Windows-1252, CR LF after every line, no byte-order mark, written whole or not at all.
    // Raises with the reason on failure.
    static void GravarArquivo(const QString &ACaminho, const QStringList &ALinhas);
};
