/*
 * Builds and runs a read-only dialog listing rows of log_tabelas. The constructor sets up the
 * query, the grid and its columns but opens nothing. Each show made by the program runs FormShow,
 * which registers the view with the shared TcxGridManager, adds the filters and then loads, so
 * nome_tabela and chave must be filled in before that. Loading asks the manager for the view's SQL
 * and opens the grid with it. The destructor takes the view out of the manager again.
 */
#include "Tarvik.Audit.UI.LogEventos.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.Interaction.h"
#include "uCxGridManager.h"

#include <QCoreApplication>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Tarvik {

// The grid columns find their data by these result names, so a renamed alias must be changed in
// the constructor too. A tipo_acao outside 1 to 5 gives a NULL acao, since the case has no else.
QString TFTarvikAuditUILogEventos::BaseSQL()
{
    return QStringLiteral("select\n"
                          "case tipo_acao when 1 then 'Inserção' when 2 then 'Alteração' when 3 then 'Exclusão' "
                          "when 4 then 'Item Adicionado' when 5 then 'Item Removido' end acao,\n"
                          "id_log_tabela,\ntabela,\nchave,\ntabela_associada,\nregistro_associado_chave,\n"
                          "data_hora,\ndados,\nusuario\n"
                          "from log_tabelas\n"
                          "order by id_log_tabela desc");
}

TFTarvikAuditUILogEventos::TFTarvikAuditUILogEventos(QWidget *parent, IDBConnectionPtr connection) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTarvikAuditUILogEventos"));
    setWindowTitle(QStringLiteral("Auditoria de Dados"));
    resize(802, 524);
    if (!connection)
        connection = GlobalContainer().Resolve<IDBConnection>();
    qTabelas = TFireDacQuery::New(connection);
    qTabelas->SQL() << BaseSQL();

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlTopo"));
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(8, 6, 8, 6);
    FHint = new QLabel(QStringLiteral("* Clique duas vezes no registro para visualizar os dados"), panel);
    FHint->setObjectName(QStringLiteral("lbDica"));
    FHint->setStyleSheet(QStringLiteral("color: blue;"));
    panelLayout->addWidget(FHint);

    FGrid = new TGridView(this);
    FGrid->setObjectName(QStringLiteral("gridTabela"));
    TListingView *view = FGrid->Listing();
    view->setObjectName(QStringLiteral("viewTabela"));
    // Reads the dialog's own object name, so setObjectName must have run before this.
    view->SetFormName(objectName());
    const auto column = [&](const char *field, const char *caption, TFieldKind kind, const char *style, int width,
                            bool centred = false, bool visible = true) {
        TGridColumn c(QStringLiteral("viewTabela") + QLatin1String(field), QLatin1String(field), QString::fromUtf8(caption),
                      -1, width, QString(), kind);
        c.ContentStyle = QLatin1String(style);
        c.HeaderAlignment = centred ? Qt::AlignHCenter : Qt::AlignLeft;
        c.Visible = visible;
        // Wrapping the pointer in string_view compares the characters; comparing two const char
        // pointers would compare addresses.
        c.Groupable = std::string_view(field) != "DADOS";
        FGrid->AddColumn(c);
    };
    column("ID_LOG_TABELA", "CÓDIGO", TFieldKind::fkInteger, "stTextColorMaroon", 70, true);
    column("USUARIO", "USUÁRIO", TFieldKind::fkText, "stTextColorBlue", 110);
    column("TABELA", "TABELA", TFieldKind::fkText, "stTextColorPurple", 170);
    column("CHAVE", "REGISTRO", TFieldKind::fkText, "stTextColorTeal", 90);
    column("TABELA_ASSOCIADA", "TABELA ASSOCIADA", TFieldKind::fkText, "stTextColorGray", 150, false, false);
    column("REGISTRO_ASSOCIADO_CHAVE", "REGISTRO ASSOCIADO", TFieldKind::fkText, "stTextColorGray", 120, false, false);
    column("ACAO", "TIPO DE AÇÃO", TFieldKind::fkText, "stTextColorRed", 130, true);
    column("DATA_HORA", "DATA / HORA", TFieldKind::fkDateTime, "stTextColorBlue", 160, true);
    // Hidden, yet it must stay in the grid: viewTabelaDblClick looks the column up by field to get
    // the text it shows.
    column("DADOS", "", TFieldKind::fkText, "", 100, false, false);
    view->SetDataSet(qTabelas);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panel);
    layout->addWidget(FGrid, 1);

    connect(FGrid, &TGridView::chosen, this, &TFTarvikAuditUILogEventos::viewTabelaDblClick);
}

// The registered callback captures this, so it must not outlive the dialog. FGrid is still alive
// here, because Qt deletes child widgets only after this body has run.
TFTarvikAuditUILogEventos::~TFTarvikAuditUILogEventos() { TcxGridManager::GetInstance().UnRegisterView(viewTabela()); }

TListingView *TFTarvikAuditUILogEventos::viewTabela() const { return FGrid->Listing(); }

void TFTarvikAuditUILogEventos::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; reacting to them would register the view and add the filters again.
    if (!event->spontaneous())
        FormShow();
}

void TFTarvikAuditUILogEventos::FormShow()
{
    TcxGridManager &manager = TcxGridManager::GetInstance();
    // Registration comes before the filters and the load, which both address the manager by this
    // same view.
    manager.RegisterView(viewTabela(), [this] { carregarDados(); });
    // The view's own look: no grouping, no filter row, no editing (read-only listing).
    viewTabela()->SetGroupingAllowed(false);
    const QString tabela = nome_tabela.trimmed();
    const QString registro = chave.trimmed();
    // A blank table or key adds no filter, so with both blank the whole log is listed.
    if (!tabela.isEmpty())
        manager.AddFilter(viewTabela(), QStringLiteral("TABELA"), tabela, toIgual);
    if (!registro.isEmpty())
        manager.AddFilter(viewTabela(), QStringLiteral("CHAVE"), registro, toIgual);
    carregarDados();
}

void TFTarvikAuditUILogEventos::carregarDados() { FGrid->Open(TcxGridManager::GetInstance().getSQL(viewTabela())); }

void TFTarvikAuditUILogEventos::viewTabelaDblClick()
{
    if (FGrid->CurrentRow() < 0)
        return;
    const QVariant dados = FGrid->CurrentValue(viewTabela()->ColumnByField(QStringLiteral("DADOS")));
    // Bytes are decoded as UTF-8; other types use QVariant's own conversion, under which a NULL
    // leaves only the heading in the message.
    const QString texto = dados.typeId() == QMetaType::QByteArray ? QString::fromUtf8(dados.toByteArray()) : dados.toString();
    UserInteraction().ShowMessage(mtInformation, QCoreApplication::applicationName(), QStringLiteral("DADOS:\r") + texto);
}

} // namespace Tarvik
