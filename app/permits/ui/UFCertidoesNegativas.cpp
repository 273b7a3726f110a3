/*
 * Lists the recorded certificates with their taxpayers and starts issuing, printing, filtering and
 * exporting from buttons and menu items. SqlCertidoes computes the formatted columns that the grid
 * and the filter dialog then refer to by alias, so a renamed alias has to be followed in both.
 * Whether the current row may be printed rests on LinhaNegativa, asked by the button, the menu
 * item and the double click. Enter goes round that test: eventFilter records the key in
 * FEscolhaPeloTeclado, and Editar reads and clears it.
 */
#include "UFCertidoesNegativas.h"

#include "UFCadCertidaoNegativa.h"
#include "UFFiltroSimples.h"
#include "UFuncoes.h"

#include <QAction>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

using namespace Tarvik;

// The inner join leaves out a certificate whose taxpayer row is not found. RESULTADO_DESCRICAO is
// null for a code other than N or P, as its case has no else; the formatted document is null when
// it is blank or null, or when the taxpayer's type is neither F nor J.
QString TFCertidoesNegativas::SqlCertidoes()
{
    // The formatting cuts by fixed positions and expects bare digits in the document: an F with
    // 12345678901 gives 123.456.789-01, and a J with 12345678000199 gives 12.345.678/0001-99. The
    // authenticity code is split into four groups of four, so ABCDEFGH12345678 gives
    // ABCD-EFGH-1234-5678.
    return QStringLiteral(
        "select cert.ID_CERTIDAO, cert.NUMERO_CERTIDAO, cert.VALIDADE, cert.RESULTADO, cert.TITULO, cert.LEGISLACAO, "
        "cert.CODIGO_AUTENTICIDADE, cert.DATA_HORA_EMISSAO, cert.USUARIO, cert.VERSAO_RELATORIO, cert.ID_CONTRIBUINTE, "
        "substring(cert.codigo_autenticidade from 1 for 4) || '-' || substring(cert.codigo_autenticidade from 5 for 4) || '-' || "
        "substring(cert.codigo_autenticidade from 9 for 4) || '-' || substring(cert.codigo_autenticidade from 13 for 4) "
        "as CODIGO_AUTENTICIDADE_DESCRICAO, c.TIPO as CONTRIBUINTE_TIPO, "
        "case when coalesce(trim(c.cpf_cnpj), '') = '' then null "
        "when c.tipo = 'F' then substring(c.cpf_cnpj from 1 for 3) || '.' || substring(c.cpf_cnpj from 4 for 3) || '.' || "
        "substring(c.cpf_cnpj from 7 for 3) || '-' || substring(c.cpf_cnpj from 10 for 2) "
        "when c.tipo = 'J' then substring(c.cpf_cnpj from 1 for 2) || '.' || substring(c.cpf_cnpj from 3 for 3) || '.' || "
        "substring(c.cpf_cnpj from 6 for 3) || '/' || substring(c.cpf_cnpj from 9 for 4) || '-' || substring(c.cpf_cnpj from 13 for 2) "
        "else null end as CONTRIBUINTE_CPF_CNPJ, c.NOME as CONTRIBUINTE_NOME, "
        "cast(case cert.resultado when 'N' then 'NEGATIVA' when 'P' then 'POSITIVA' end as varchar(8)) as RESULTADO_DESCRICAO\n"
        "from tb_certidao_negativa cert\n"
        "  join tb_contribuinte c on (c.id_contribuinte = cert.id_contribuinte)");
}

TFCertidoesNegativas::TFCertidoesNegativas(QWidget *AParent)
    : TFTarvikUIBaseLista(QStringLiteral("Certidões Negativas de Débitos Tributários"), QStringLiteral("FCertidoesNegativas"),
                          AParent)
{
    SetSQLQuery(SqlCertidoes());
    DefinirCampoId(QStringLiteral("ID_CERTIDAO"));
    // In this mask mm is the month and nn the minutes, unlike Qt's own formats, which use MM and
    // mm.
    const QString dataHora = QStringLiteral("dd/mm/yyyy hh:nn:ss");
    const int certidao = AdicionarBanda(QStringLiteral("CERTIDÃO"));
    Coluna(QStringLiteral("ID_CERTIDAO"), QStringLiteral("CÓDIGO CERTIDÃO"), certidao, 80, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("NUMERO_CERTIDAO"), QStringLiteral("NÚMERO CERTIDÃO"), certidao, 160, TFieldKind::fkInteger, {}, true,
           QStringLiteral("stTextColorRed"));
    Coluna(QStringLiteral("VALIDADE"), QStringLiteral("VALIDADE"), certidao, 90, TFieldKind::fkDate);
    Coluna(QStringLiteral("CODIGO_AUTENTICIDADE_DESCRICAO"), QStringLiteral("CÓDIGO DE AUTENTICIDADE"), certidao, 230,
           TFieldKind::fkText, {}, true, QStringLiteral("stTextColorPurple"));
    Coluna(QStringLiteral("CODIGO_AUTENTICIDADE"), QStringLiteral("CÓDIGO DE AUTENTICIDADE (SEM FORMATAÇÃO)"), certidao, 150,
           TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("DATA_HORA_EMISSAO"), QStringLiteral("DATA/HORA EMISSÃO"), certidao, 200, TFieldKind::fkDateTime,
           dataHora);
    Coluna(QStringLiteral("USUARIO"), QStringLiteral("USUÁRIO"), certidao, 90, TFieldKind::fkText, {}, true,
           QStringLiteral("stTextColorGray"));
    // The style depends on the value: anything but "NEGATIVA", an empty result included, takes the
    // cancelled style.
    Coluna(QStringLiteral("RESULTADO_DESCRICAO"), QStringLiteral("RESULTADO"), certidao, 95, [](const QVariant &AValor) {
        return AValor.toString() == QLatin1String("NEGATIVA") ? QStringLiteral("stDocumentoEmitido")
                                                              : QStringLiteral("stDocumentoCancelado");
    });
    // Hidden, but LinhaNegativa reads this letter and not the description shown.
    Coluna(QStringLiteral("RESULTADO"), QStringLiteral("RESULTADO (CÓDIGO)"), certidao, 60, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("LEGISLACAO"), QStringLiteral("LEGISLAÇÃO"), certidao, 200, TFieldKind::fkText, {}, false);
    const int contribuinte = AdicionarBanda(QStringLiteral("CONTRIBUINTE"));
    Coluna(QStringLiteral("ID_CONTRIBUINTE"), QStringLiteral("CÓDIGO"), contribuinte, 75, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("CONTRIBUINTE_TIPO"), QStringLiteral("TIPO"), contribuinte, 65, TFieldKind::fkText, {}, true,
           QStringLiteral("stTextColorTeal"));
    Coluna(QStringLiteral("CONTRIBUINTE_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), contribuinte, 150);
    Coluna(QStringLiteral("CONTRIBUINTE_NOME"), QStringLiteral("NOME"), contribuinte, 300, TFieldKind::fkText, {}, true,
           QStringLiteral("stTextColorBlue"));

    // Newest first; the id settles the order of certificates with the same issue time.
    AddOrder(QStringLiteral("DATA_HORA_EMISSAO"), odDescending);
    AddOrder(QStringLiteral("ID_CERTIDAO"), odDescending);

    bt_nova_certidao = AdicionarBotao(QStringLiteral("bt_nova_certidao"), QStringLiteral("&Nova Certidão"), [this] { NovaCertidao(); });
    bt_imprimir_certidao = AdicionarBotao(QStringLiteral("bt_imprimir_certidao"), QStringLiteral("&Imprimir Certidão"),
                                          [this] { ImprimirCertidao(); });
    bt_filtrar_certidoes = AdicionarBotao(QStringLiteral("bt_filtrar_certidoes"), QStringLiteral("&Filtrar Certidões"),
                                          [this] { AbrirFiltro(); }, true);
    bt_exportar = AdicionarBotao(QStringLiteral("bt_exportar"), QStringLiteral("Exportar"), [this] { Exportar(); }, true);
    MenuNovaCertidao = AdicionarItemMenu(QStringLiteral("MenuNovaCertidao"), QStringLiteral("Nova Certidão"), [this] { NovaCertidao(); });
    MenuImprimirCertidao = AdicionarItemMenu(QStringLiteral("MenuImprimirCertidao"), QStringLiteral("Imprimir Certidão"),
                                             [this] { ImprimirCertidao(); });
    MenuFiltrarCertidoes = AdicionarItemMenu(QStringLiteral("MenuFiltrarCertidoes"), QStringLiteral("Filtrar Certidões"),
                                             [this] { AbrirFiltro(); });
    // Enter and a double click both choose a row; only Enter may print a positive one.
    grid()->Table()->installEventFilter(this);
    // Has to come after the buttons are created: it dereferences them, and the header gives those
    // pointers no initial value.
    HabilitarBotoes();
}

bool TFCertidoesNegativas::LinhaNegativa() const
{
    // The test for records comes first, so an empty list answers false without a value being read
    // from a current row.
    return PossuiRegistros() && ValorAtual(QStringLiteral("RESULTADO")).toString() == QLatin1String("N");
}

void TFCertidoesNegativas::HabilitarBotoes()
{
    // Issuing needs no current row, so it stays available on an empty list.
    bt_nova_certidao->setEnabled(true);
    bt_imprimir_certidao->setEnabled(LinhaNegativa());
}

void TFCertidoesNegativas::HabilitarMenu()
{
    MenuNovaCertidao->setEnabled(true);
    MenuImprimirCertidao->setEnabled(LinhaNegativa());
}

bool TFCertidoesNegativas::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grid()->Table() && AEvent->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(AEvent)->key();
        // Set on each key press, so another key after Enter clears it again. Return is the main
        // key and Enter the keypad one. The filter sees the key before the table does, so the flag
        // is ready if that key leads to Editar, and the event itself goes on to the base class.
        FEscolhaPeloTeclado = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    }
    return TFTarvikUIBaseLista::eventFilter(AWatched, AEvent);
}

void TFCertidoesNegativas::Editar()
{
    const bool teclado = FEscolhaPeloTeclado;
    // Cleared before printing, which may leave by an exception: a flag left set would make a later
    // double click on a positive certificate count as Enter.
    FEscolhaPeloTeclado = false;
    if (teclado || LinhaNegativa())
        ImprimirCertidao();
}

void TFCertidoesNegativas::NovaCertidao()
{
    VerificarPermissao(QStringLiteral("LAN_CERT_INS"));
    TFCadCertidaoNegativa dialogo(this);
    dialogo.exec();
    // The result of exec() is not used; an id above 0 is what tells that a certificate was issued.
    // It is set before the refresh, which runs even when nothing was issued.
    if (dialogo.IdCertidaoEmitida() > 0)
        SetIdDocumento(dialogo.IdCertidaoEmitida());
    AtualizarDados();
}

void TFCertidoesNegativas::ImprimirCertidao()
{
    // With no rows the method ends before the permission is asked. The result of the certificate
    // is not tested here, so a positive one chosen with Enter gets as far as the print function.
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_CERT_EMI"));
    const int32_t id = ValorAtual(QStringLiteral("ID_CERTIDAO")).toInt();
    SetIdDocumento(id);
    TFuncoesCertidaoNegativa::ImprimirCertidaoNegativa(id);
}

void TFCertidoesNegativas::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    ADialogo.AdicionarItemInteiro(QStringLiteral("Número da Certidão"), QStringLiteral("NUMERO_CERTIDAO"));
    // This item and the next search the formatted columns, with their dashes, dots and slash, not
    // the raw ones.
    ADialogo.AdicionarItemLike(QStringLiteral("Código de Autenticidade"), QStringLiteral("CODIGO_AUTENTICIDADE_DESCRICAO"));
    ADialogo.AdicionarItemLike(QStringLiteral("CPF / CNPJ"), QStringLiteral("CONTRIBUINTE_CPF_CNPJ"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Contribuinte"), QStringLiteral("CONTRIBUINTE_NOME"));
}
