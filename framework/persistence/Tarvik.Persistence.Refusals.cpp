/*
 * Turns a database error into a sentence a user can act on. The error's code and text are matched
 * against a fixed table of refusals; the first entry that fits supplies a message template, and
 * patterns run over the engine's text pick out the table name and the offending value or sizes
 * that fill it. The table name passes through a second lookup that gives the kind of record in
 * words. An error that fits no entry yields an empty string, so a caller must be ready to show
 * something else.
 */
#include "Tarvik.Persistence.Refusals.h"

#include <QHash>
#include <QRegularExpression>

namespace Tarvik {

// Entries are tried from top to bottom and the first fit wins, so an entry with an empty Contem
// must come after any narrower one for the same code. The list is built on the first call and
// lives until the program ends, so the returned reference stays valid.
const std::vector<RRecusaBanco> &RecusasBanco()
{
    static const std::vector<RRecusaBanco> recusas{
        {QStringLiteral("-530"), QStringLiteral("Foreign key references are present"),
         QStringLiteral("Este registro não pode ser excluído nem ter seu código alterado: existem %1 que o utilizam.")},
        {QStringLiteral("-530"), QStringLiteral("Foreign key reference target does not exist"),
         QStringLiteral("Não foi possível gravar %1: o registro indicado (%2) não existe mais. Escolha-o novamente.")},
        {QStringLiteral("-803"), QString(), QStringLiteral("Já existem %1 com este mesmo valor (%2).")},
        {QStringLiteral("-802"), QStringLiteral("string right truncation"),
         QStringLiteral("Um dos textos informados é maior do que o campo permite (%2). Abrevie-o e grave novamente.")},
        {QStringLiteral("-901"), QStringLiteral("lock conflict"),
         QStringLiteral("O registro está sendo alterado por outro usuário ou em outra janela. Tente novamente em instantes.")},
        // An exception of the database's own triggers and procedures: its text is the system's own.
        {QStringLiteral("-836"), QString(), QStringLiteral("%2")},
        {QStringLiteral("-913"), QString(),
         QStringLiteral("O registro está sendo alterado por outro usuário ou em outra janela. Tente novamente em instantes.")},
    };
    return recusas;
}

QString TipoRegistroTabela(const QString &ATabela)
{
    // Keys must be written in upper case, because the name is trimmed and upper-cased before the
    // lookup: " tb_bairro " finds "bairros". The texts are plural since the templates read
    // "existem %1".
    static const QHash<QString, QString> tipos{
        {QStringLiteral("TB_ACESSO_GRUPOS"), QStringLiteral("grupos de usuários")},
        {QStringLiteral("TB_ACESSO_PERMISSOES"), QStringLiteral("permissões de grupos")},
        {QStringLiteral("TB_ACESSO_USUARIOS"), QStringLiteral("usuários")},
        {QStringLiteral("TB_ALVARA"), QStringLiteral("alvarás")},
        {QStringLiteral("TB_ALVARA_TIPO"), QStringLiteral("tipos de alvará")},
        {QStringLiteral("TB_BAIRRO"), QStringLiteral("bairros")},
        {QStringLiteral("TB_CERTIDAO_NEGATIVA"), QStringLiteral("certidões negativas")},
        {QStringLiteral("TB_CONTRIBUINTE"), QStringLiteral("contribuintes")},
        {QStringLiteral("TB_CONVENIO"), QStringLiteral("convênios")},
        {QStringLiteral("TB_DAM"), QStringLiteral("DAMs")},
        {QStringLiteral("TB_HABITE"), QStringLiteral("certidões de habite-se")},
        {QStringLiteral("TB_IMOVEL"), QStringLiteral("imóveis")},
        {QStringLiteral("TB_IPTU_LANCAMENTOS"), QStringLiteral("lançamentos de IPTU")},
        {QStringLiteral("TB_ITBI"), QStringLiteral("ITBIs")},
        {QStringLiteral("TB_LOGRADOURO"), QStringLiteral("logradouros")},
        {QStringLiteral("TB_LOGRADOURO_TIPO"), QStringLiteral("tipos de logradouro")},
        {QStringLiteral("TB_NOTA_FISCAL"), QStringLiteral("notas fiscais")},
        {QStringLiteral("TB_NOTA_FISCAL_ITEM"), QStringLiteral("itens de notas fiscais")},
        {QStringLiteral("TB_PARAMETROS"), QStringLiteral("parâmetros do município")},
        {QStringLiteral("TB_FATOR_LOCALIZACAO"), QStringLiteral("fatores de localização")},
        {QStringLiteral("TB_RECEITA"), QStringLiteral("receitas")},
        {QStringLiteral("TB_SERVICO"), QStringLiteral("serviços")},
        {QStringLiteral("TB_TOMADOR"), QStringLiteral("tomadores de serviço")},
        {QStringLiteral("TC_BANCO"), QStringLiteral("bancos")},
        {QStringLiteral("TC_CIDADE"), QStringLiteral("cidades")},
        {QStringLiteral("TI_CNAE"), QStringLiteral("atividades da CNAE")},
    };
    const QString tabela = ATabela.trimmed().toUpper();
    return tipos.value(tabela, QStringLiteral("registros da tabela ") + tabela);
}

QString MensagemRecusaBanco(const ESqlError &AErro)
{
    const QString texto = AErro.Message();
    for (const RRecusaBanco &recusa : RecusasBanco()) {
        // The code must be equal, while the line is looked for anywhere in the text in any case.
        // One code can stand in several entries, so a mismatch moves on to the next entry instead
        // of giving up.
        if (recusa.Codigo != AErro.NativeCode.trimmed() ||
            (!recusa.Contem.isEmpty() && !texto.contains(recusa.Contem, Qt::CaseInsensitive)))
            continue;
        static const QRegularExpression tabela(QStringLiteral("on table \"([^\"]+)\""));
        // The greedy group runs to the last closing parenthesis on the line, so a key value that
        // itself contains parentheses is taken whole.
        static const QRegularExpression chave(QStringLiteral("Problematic key value is \\((.*)\\)"));
        // Keeps only the exception's own text, dropping its number and name in front and the call
        // stack behind: "exception 12 - E_SALDO - Saldo insuficiente - At trigger ..." gives
        // "Saldo insuficiente". The dot also matches line breaks, so a text of several lines
        // survives.
        static const QRegularExpression excecao(
            QStringLiteral("^exception \\d+\\s*-\\s*[A-Za-z0-9_$]+\\s*-\\s*(.*?)(\\s*-\\s*At (trigger|procedure|block)\\b.*)?$"),
            QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression tamanhos(QStringLiteral("expected length (\\d+), actual (\\d+)"));
        const QRegularExpressionMatch t = tabela.match(texto);
        // The first pattern that matches decides: key value, then exception text, then sizes. A
        // key such as ("ID" = 7) becomes ID = 7, without the quotes.
        QString valor;
        if (const QRegularExpressionMatch k = chave.match(texto); k.hasMatch())
            valor = k.captured(1).remove(QLatin1Char('"'));
        else if (const QRegularExpressionMatch e = excecao.match(texto); e.hasMatch())
            valor = e.captured(1).trimmed();
        else if (const QRegularExpressionMatch m = tamanhos.match(texto); m.hasMatch())
            valor = QStringLiteral("no máximo %1 caracteres; informados %2").arg(m.captured(1), m.captured(2));
        QString mensagem = recusa.Mensagem;
        // %1 is filled before %2 because arg() replaces the lowest marker left. Filling the
        // engine's value last also keeps a "%1" inside that value from being taken for a marker.
        if (mensagem.contains(QLatin1String("%1")))
            mensagem = mensagem.arg(t.hasMatch() ? TipoRegistroTabela(t.captured(1)) : QStringLiteral("registros"));
        if (mensagem.contains(QLatin1String("%2")))
            mensagem = mensagem.arg(valor.isEmpty() ? QStringLiteral("valor não informado pelo banco") : valor);
        return mensagem;
    }
    return {};
}

QString MensagemRecusaBanco(const std::exception &AErro)
{
    // The cast finds an ESqlError caught through a base reference; the call on the result then
    // picks the other overload, so this one does not call itself.
    const auto *sql = dynamic_cast<const ESqlError *>(&AErro);
    return sql ? MensagemRecusaBanco(*sql) : QString();
}

} // namespace Tarvik
