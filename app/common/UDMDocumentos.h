#pragma once
// The document data module: the print templates of the documents handed to taxpayers (reports/),
// their data sets bound to the named queries on the main thread's connection, and the one print
// recipe every printer follows. Printing runs in two steps so that a caller inside a transaction
// fills and prepares before its commit and shows after it:
//
//   auto impresso = dmDocumentos().PrepararDAM(idDam, false, receitas); // inside the transaction
//   commit;
//   TdmDocumentos::Mostrar(impresso);                                  // to the user
//
// The module holds no widgets: Mostrar hands the print-out to the viewer the screens install (the
// preview tab), or to nobody in a program without screens.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Drivers.Interfaces.h"
#include "Tarvik.Report.Prepared.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>

namespace Tarvik {
class TReport;
} // namespace Tarvik

// The images a print loads into its pictures; a null image leaves its frame empty.
struct TImagensDocumento {
    QImage Logomarca1;
    QImage Logomarca2;
    QImage AssinaturaNota;
};

// What a caller sets on a template before it is prepared.
struct TDocumentoImpressao {
    QString Relatorio;                // the template's name under reports/
    QVariantHash Parametros;          // by parameter name, on every data set that takes it
    QVariantHash Variaveis;           // report variables
    QHash<QString, QString> Textos;   // texts of objects, printed as given
    QHash<QString, bool> Visiveis;    // visibility of objects
    QHash<QString, bool> Paginas;     // visibility of pages
};

class TdmDocumentos {
public:
    using TFonteImagens = std::function<TImagensDocumento()>;
    // The name of a revenue by its id (IReceitaService::getNome).
    using TNomeReceita = std::function<QString(int32_t)>;

    // The images come from AImagens at each print (none without it).
    explicit TdmDocumentos(Tarvik::IDBConnectionPtr AConnection, TFonteImagens AImagens = {});
    ~TdmDocumentos();

    // The report of a template, loaded on its first use and kept, so variables, texts and
    // visibility stay as the last print left them.
    Tarvik::TReport &Relatorio(const QString &ANome);

    // The query of a template's data set opened with these parameters, so a filling reads the
    // rows the print shows.
    Tarvik::IQueryPtr AbrirConsulta(const QString &ARelatorio, const QString &ADataSet, const QVariantHash &AParametros = {});

    // Step one of every print: parameters, then the pictures cleared and loaded again (the first
    // logo into the pictures "logomarca…1", "logomarca_canhoto" and "logomarca_dam", the second
    // into "logomarca…2", the signature into imgAssinaturaNota), then variables, texts,
    // visibility of objects and pages, then a new preparation.
    std::shared_ptr<const Tarvik::TPreparedReport> Preparar(const TDocumentoImpressao &ADocumento);

    // Fills and prepares the stand-alone DAM: its data, logos, revenue lines packed from the top,
    // total, history, bar code and Pix shown only when the DAM has them, copies on one sheet or
    // on separate ones. Raises EBusinessException "DAM não encontrado!" when the DAM (with its
    // taxpayer) is not there, before anything is prepared.
    std::shared_ptr<const Tarvik::TPreparedReport> PrepararDAM(int32_t AIdDam, bool AViasSeparadas,
                                                               const TNomeReceita &ANomeReceita);

    // The DAM copies of a document's print from its DAM row (an empty data set: the copies print
    // without DAM data): the revenue table (at most four lines, empty slots skipped so the lines
    // are packed from the top; slot 5 is never printed) and its total, the typeable line and bar
    // code (objects ALinhaDigitavel and ABarra) shown only with a bar code, "PixLabel" and
    // "PixQRCode" only with a Pix code.
    static void PreencherViasDam(TDocumentoImpressao &ADocumento, Tarvik::TDataSet &ADam, const TNomeReceita &ANomeReceita,
                                 const QString &ALinhaDigitavel = QStringLiteral("Memo140"),
                                 const QString &ABarra = QStringLiteral("BarCode1"));
    // A text blob's text (its UTF-8 bytes), which the templates' expressions do not print.
    static QString TextoBlob(const QVariant &AValor);

    // Fills and prepares a clearance certificate (frxCertidaoNegativa). Raises
    // EBusinessException "Certidão não encontrada!" when there is no such certificate.
    std::shared_ptr<const Tarvik::TPreparedReport> PrepararCertidaoNegativa(int32_t AIdCertidao);
    // The right-aligned caption at the foot of the certificate (an installation setting; empty by
    // default).
    static void DefinirRodapeCertidao(const QString &ATexto);

    // Step two: the print-out to the installed viewer; nothing without one.
    static void Mostrar(std::shared_ptr<const Tarvik::TPreparedReport> APreparado);
    using TVisualizador = std::function<void(std::shared_ptr<const Tarvik::TPreparedReport>)>;
    // Installs the viewer of Mostrar (empty: none).
    static void DefinirVisualizador(TVisualizador AVisualizador);
    // Or the same pages written to a PDF file.
    static void GravarPdf(const Tarvik::TPreparedReport &APreparado, const QString &AArquivo);

private:
    Tarvik::IDBConnectionPtr FConnection;
    TFonteImagens FImagens;
    std::map<QString, std::unique_ptr<Tarvik::TReport>> FRelatorios;
};

// The calculated fields of the documents' queries, registered with the report engine under the
// names the templates use: "UfDescricao" (UF), "NotaUfDescricao" (T_UF), "NotaValorTotalExtenso"
// (NOTA_VALOR_TOTAL), "CertidaoCpfCnpjDescricao" (CONTRIBUINTE_TIPO, CONTRIBUINTE_CPF_CNPJ), "CertidaoTitulo" (TITULO),
// "CertidaoLegislacao" (LEGISLACAO) and
// "CertidaoValidadeComplemento" (DATA_HORA_EMISSAO, VALIDADE). A second call changes nothing.
void RegistrarCamposCalculadosDocumentos();

// The program's one module, made at start-up before the main window and freed at the end.
void CriarDmDocumentos(Tarvik::IDBConnectionPtr AConnection, TdmDocumentos::TFonteImagens AImagens);
void LiberarDmDocumentos();
// Raises Tarvik::ETarvikCoreException before CriarDmDocumentos.
TdmDocumentos &dmDocumentos();
