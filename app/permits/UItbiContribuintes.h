#pragma once
// The extra parties of one ITBI of one kind, as the parties dialog edits them in memory: further
// acquirers ("A"), further transmitters ("T") or the brokers of the sale ("C"). Rows, the row
// being typed and the rules of the dialog live here; the dialog only renders them. Nothing here
// touches the database: the ITBI form fills the rows, reads them back and stores them.

#include <QString>

#include <optional>
#include <vector>

struct TContribuinteItbiLinha {
    QString Tipo;                    // the kind: "A", "T" or "C"
    QString CpfCnpj;                 // digits only: 11 for a person, 14 for a company
    QString Nome;
    std::optional<double> ValorPago; // amount paid to the broker, kind "C" only

    bool operator==(const TContribuinteItbiLinha &) const = default;
};

class TContribuintesItbi {
public:
    static const QString MsgCpfInvalido;
    static const QString MsgCnpjInvalido;
    static const QString MsgInformeTipoPessoa;
    static const QString MsgInformeDocumento;
    static const QString MsgInformeNome;
    static const QString MsgInformeValor;
    static const QString TituloConfirmacao;
    static const QString PerguntaSalvar;
    static const QString PerguntaCancelarInsercao;
    static const QString PerguntaCancelarEdicao;
    static const QString PerguntaDeletar;

    // What is typed in the editors.
    struct TDados {
        QString TipoPessoa; // "F", "J" or empty
        QString Documento;  // as typed (the mask's literals are dropped)
        QString Nome;
        std::optional<double> Valor;
    };
    enum class TCampo { TipoPessoa, Documento, Nome, Valor };
    struct TFalha {
        TCampo Campo;
        QString Mensagem;
    };

    explicit TContribuintesItbi(const QString &ATipo);

    const QString &Tipo() const { return FTipo; }
    bool Corretores() const { return FTipo == QLatin1String("C"); }
    QString Titulo() const;

    // The caller's rows before the dialog shows, and what it reads back afterwards: the rows
    // saved, never the one being typed.
    void Adicionar(const TContribuinteItbiLinha &ALinha);
    const std::vector<TContribuinteItbiLinha> &Linhas() const { return FLinhas; }

    // The current row (-1 with none) and what its editors show.
    int Atual() const { return FAtual; }
    void SetAtual(int ALinha);
    TDados DadosAtuais() const;

    bool Inserindo() const { return FInserindo; }
    bool Editando() const { return FEditando; }
    bool Digitando() const { return FInserindo || FEditando; }

    // Starts a new row (appended after the saved ones while it is typed).
    void Novo();
    // Starts changing the current row; false with no rows.
    bool Editar();
    // The required checks, in order; the first that fails.
    std::optional<TFalha> Verificar(const TDados &ADados) const;
    // Posts the row typed (after the checks and the user's yes): digits of the document, name,
    // kind, amount for brokers only. False when a check fails.
    bool Salvar(const TDados &ADados);
    // Drops the row typed, or the changes to the current one.
    void Cancelar();
    // Removes the current row; false with no rows.
    bool Deletar();

    // Person type of a stored document: "F" for 11 digits, "J" otherwise.
    static QString TipoPessoaDoDocumento(const QString &ACpfCnpj);
    static QString Mascara(const QString &ATipoPessoa);
    static QString Rotulo(const QString &ATipoPessoa);
    // The document laid out by its length (CPF_CNPJ_DESCRICAO).
    static QString DocumentoFormatado(const QString &ACpfCnpj);
    // The check digits of what was typed: no message when nothing was typed or they hold.
    static std::optional<QString> VerificarDigitos(const QString &ATipoPessoa, const QString &ADocumento);

private:
    QString FTipo;
    std::vector<TContribuinteItbiLinha> FLinhas;
    int FAtual = -1;
    bool FInserindo = false;
    bool FEditando = false;
};
