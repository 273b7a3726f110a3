#pragma once
// The base of the list workspaces (invoices, permits, ITBI, DAMs, taxpayers...): a maximised tab
// with a read-only banded grid registered with the grid view manager, an "Operações" / "Serviços"
// button bar, the grid's pop-up menu, status counters under the grid and the shortcut panel.
//
// The reload commits the connection's open read transaction, lists the manager's statement with
// its bound values (a page by its keys over the counted rows where the filter and the order allow), asks each counter for its number with that same statement off the GUI thread
// (the counters of one field's values and the grid's row count in one statement; a counter keeps
// its text until its answer comes; a newer reload supersedes an older one),
// reselects IdDocumento (-1: the first row; reset after use) and lets the derived form enable its
// buttons. Ctrl+F opens the grid's filter, Ctrl+L the locate dialog, Esc closes; a double click or
// Enter edits when the list has rows.

#include "Tarvik.Persistence.SqlCondition.h"
#include "Tarvik.UI.Base.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.GridView.h"
#include "uCxGridManager.h"

#include <QColor>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QMenu;
class QPushButton;

namespace Tarvik {

class TFFiltroSimples;

class TFTarvikUIBaseLista : public TFTarvikUIBase {
    Q_OBJECT
public:
    // How many rows of the listing a counter counts; runs on a worker thread (its own connection).
    using TContagem = std::function<int32_t(const TListingSql &)>;
    // Writes the grid to a spreadsheet under the proposed name; the application installs it.
    using TExportador = std::function<void(TGridView *, const QString &ANomeArquivo)>;
    // The municipality's name that follows the title of an export.
    using TNomeEmpresa = std::function<QString()>;

    TFTarvikUIBaseLista(const QString &ATitulo, const QString &ANomeForm, QWidget *AParent = nullptr);
    ~TFTarvikUIBaseLista() override;

    static void DefinirExportador(TExportador AExportador, TNomeEmpresa ANomeEmpresa);

    TGridView *grid() const { return FGrid; }
    TListingView *view() const { return FGrid->Listing(); }
    QMenu *PopupMenu1() const { return FPopup; }
    int IdDocumento() const { return FIdDocumento; }
    void SetIdDocumento(int AId) { FIdDocumento = AId; }

    // The reload.
    void AtualizarDados();
    // The listing's statement of the last reload (what the counters counted).
    const TListingSql &SqlAtual() const { return FSqlAtual; }
    bool PossuiRegistros() const;
    // The current row's value of a field (a hidden column's too); null without a row.
    QVariant ValorAtual(const QString &AFieldName) const;
    QLabel *Contador(int AIndice) const { return FContadores.at(AIndice).Label; }
    // A counter's answer, a page of the listing or the reselected row is still to come.
    bool Carregando() const;

    void AbrirFiltro();
    // The locate dialog with the derived form's items (Localizar shows it modally).
    std::unique_ptr<TFFiltroSimples> CriarLocalizador();
    void Localizar();
    // "<TITLE> - <municipality>".
    QString NomeExportacao() const;
    void Exportar();

protected:
    // Building blocks for the derived constructor.
    void SetSQLQuery(const QString &ASql);
    // The listing's rows without the lookups that never add or remove one ("select c.* from
    // tb_contribuinte c"): the count and the counters run over it while the filter names only its
    // columns.
    void SetSQLCountQuery(const QString &ASql) { FSqlContagem = ASql; }
    void DefinirCampoId(const QString &AFieldName) { FCampoId = AFieldName; }
    int AdicionarBanda(const QString &ACaption) { return FGrid->AddBand(ACaption); }
    int Coluna(const TGridColumn &AColuna) { return FGrid->AddColumn(AColuna); }
    // A column of the field AField (named "view" + AField) under band ABanda; AEstilo: the style of
    // the controls data module its cells take.
    int Coluna(const QString &AField, const QString &ACaption, int ABanda, int ALargura, TFieldKind AKind = TFieldKind::fkText,
               const QString &AFormato = {}, bool AVisivel = true, const QString &AEstilo = {});
    // A text column whose cells take the style ARegra gives their value (a status by its colour).
    int Coluna(const QString &AField, const QString &ACaption, int ABanda, int ALargura,
               std::function<QString(const QVariant &)> ARegra);
    // A button of the "Operações" group (or of "Serviços").
    QPushButton *AdicionarBotao(const QString &ANome, const QString &ACaption, const std::function<void()> &AAcao,
                                bool AServicos = false);
    QAction *AdicionarItemMenu(const QString &ANome, const QString &ACaption, const std::function<void()> &AAcao);
    // A counter under the grid: its label (text "AFormato" with the count "#,0") beside a square.
    int AdicionarContador(const QString &ANome, const QString &AFormato, const QColor &ACor, TContagem AContagem);
    // A counter of the listing's rows whose field of DefinirCampoContado holds AValor: all such
    // counters, and the grid's row count, are answered by one statement.
    int AdicionarContadorDeValor(const QString &ANome, const QString &AFormato, const QColor &ACor, const QString &AValor);
    void DefinirCampoContado(const QString &AFieldName) { FCampoContado = AFieldName; }
    // The counters show between the buttons and the grid instead of under the grid.
    void ContadoresAcimaDaGrade();
    // Appends one entry of the default order (a field name).
    void AddOrder(const QString &AFieldName, TOrderDirection ADirection) { FOrdem.append(ROrderInfo(AFieldName, ADirection)); }
    // The list opens on the database server's current month over this date field.
    void FiltrarMesAtual(const QString &AFieldName) { FCampoMes = AFieldName; }
    // The list opens with this grid filter (before it shows); the user's filters add to it.
    void FiltrarAoAbrir(const QString &AFieldName, const QVariant &AValor, TOperadorCondicional AOperador = toIgual)
    {
        FFiltrosIniciais.append(RFiltroInfo(AFieldName, AValor, AOperador));
    }
    // Raises the access control's permission error when the user lacks the key.
    static void VerificarPermissao(const QString &AChave);
    // The key of the entity a registry form opened for insertion holds when it closes (the form's
    // own object, which may have replaced the one it was given); 0 when it was not saved.
    template <class E>
    static int32_t IdSalvo(const TAfterCloseArgs &AArgs, const std::shared_ptr<E> &AEntregue, int32_t E::*AChave)
    {
        std::shared_ptr<E> objeto = AEntregue;
        if (auto *cadastro = dynamic_cast<TFTarvikUIBaseCadastro *>(AArgs.Form))
            if (auto proprio = std::dynamic_pointer_cast<E>(cadastro->Objeto()))
                objeto = proprio;
        return objeto ? (*objeto).*AChave : 0;
    }
    // Runs an action: whatever it raises goes to the application's exception handler.
    static void Executar(const std::function<void()> &AAcao);

    // Hooks of the derived form.
    virtual void HabilitarBotoes() = 0;
    virtual void HabilitarMenu() = 0;
    virtual void Editar() = 0;
    virtual void AdicionarItensLocalizar(TFFiltroSimples &ADialogo) = 0;
    // The export's title, "NOTAS FISCAIS".
    virtual QString TituloExportacao() const = 0;

    bool FormKeyDown(QKeyEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    struct TContador {
        QString Formato;
        TContagem Contagem; // empty: a counter of Valor
        QLabel *Label = nullptr;
        QString Valor;
    };
    bool filtroNaContagem();
    bool ordemNaContagem() const;
    bool contaPorValor() const;
    void pedirContagem(const std::function<void(IQuery &, TListingLoader::TResult &)> &AContagem,
                       const std::function<void(const TListingLoader::TResult &)> &AResposta);
    void inicializar();
    void contar();
    void aposAbrir();

    TGridView *FGrid;
    QMenu *FPopup;
    QHBoxLayout *FOperacoes;
    QHBoxLayout *FServicos;
    QHBoxLayout *FContadoresLayout;
    QVBoxLayout *FLayout;
    std::vector<TContador> FContadores;
    QString FCampoContado;
    QString FSqlContagem;
    QStringList FCamposContagem; // its columns, read at the first reload
    IQueryPtr FQuery;
    QString FCampoId;
    QString FCampoMes;
    QList<RFiltroInfo> FFiltrosIniciais;
    QList<ROrderInfo> FOrdem;
    TListingSql FSqlAtual;
    int FIdDocumento = -1;
    bool FInicializado = false;
    bool FIrParaPrimeira = false;
    bool FLocalizando = false; // the row of IdDocumento is still being found
    quint64 FRecarga = 0; // the newest reload
    int FContagensPendentes = 0;
    TListingLoader *FLoader = nullptr; // the counters' worker
    QString FTitulo;
};

} // namespace Tarvik
