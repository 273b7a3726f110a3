/*
 * Turns a title into its bar code and what is printed from it, with bank-specific parts supplied
 * by rules objects that are created by name from a shared, mutex-guarded registry.
 * MontarCodigoBarras pads the bank code, gets the rules object, lets it write the free field, adds
 * currency, factor and value, and inserts the general check digit. The resulting TRLCobCodBar
 * rearranges those digits into the typeable line and hands them to the Interleaved 2 of 5
 * functions. The fixed-width field writers underneath have an in-place path for ASCII text and a
 * slower one for other text; both must give the same field. Failures detected here are thrown as
 * ERLBoleto.
 */
#include "RLBoleto.h"

#include "RLCob001.h"
#include "RLCob237.h"
#include "Tarvik.Report.BarCode.h"
#include "Tarvik.Utils.DigitFields.h"
#include "UValorMonetario.h"

#include <QMutex>
#include <QMutexLocker>
#include <array>
#include <map>
#include <string_view>

namespace {

// QChar's own digit test also accepts digits of other scripts, which the bank layouts do not take,
// so the range is spelled out.
bool DigitoAscii(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool LetraAscii(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// What the bank layouts keep of a field as it is: blanks, ASCII digits and letters, punctuation.
bool CaracterDoLeiaute(QChar c)
{
    // Built at compile time and indexed by character code, so testing a character costs one bounds
    // check and one read.
    static constexpr auto Permitidos = [] {
        std::array<bool, 128> tabela{};
        // A string_view made from the literal leaves out its terminating null, so entry 0 stays
        // false and a null character counts as outside the set.
        for (const char c : std::string_view(" `~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>"))
            tabela[size_t(c)] = true;
        for (char c = '0'; c <= '9'; ++c)
            tabela[size_t(c)] = true;
        for (char c = 'A'; c <= 'Z'; ++c)
            tabela[size_t(c)] = tabela[size_t(c - 'A' + 'a')] = true;
        return tabela;
    }();
    // The size test must come first: a QChar can hold codes up to 0xFFFF and the table has 128
    // entries.
    return c.unicode() < Permitidos.size() && Permitidos[c.unicode()];
}

[[noreturn]] void ErroConversao(const QString &texto)
{
    throw ERLBoleto(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
}

// The result is not null-terminated, since a view may end in the middle of a text; the size has to
// travel with it.
const char16_t *Caracteres(QStringView texto) { return reinterpret_cast<const char16_t *>(texto.data()); }

// Check digits take digits only: the rightmost other character is refused.
void ExigirDigitos(QStringView texto)
{
    const auto outro = Tarvik::DigitFields::LastNonDigit(Caracteres(texto), texto.size());
    if (outro >= 0)
        ErroConversao(QString(texto[outro]));
}

// ---- registry of bank rules classes ----

// Names are looked up as views of a buffer, without making a text for each code.
struct TMenorNome {
    using is_transparent = void;
    // A QString key converts to a view without copying, so one comparison serves both the stored
    // order and lookups by view.
    bool operator()(QStringView a, QStringView b) const { return a < b; }
};

struct TRegistroBancos {
    // Guards Fabricas after construction. The constructor fills the map without it, because
    // initialisation of the local static in RegistroBancos already runs in one thread only.
    QMutex Trava;
    std::map<QString, TRLFabricaRegrasBanco, TMenorNome> Fabricas;

    TRegistroBancos()
    {
        Fabricas[QStringLiteral("TRLBanco001")] = [] { return std::make_unique<TRLBanco001>(); };
        Fabricas[QStringLiteral("TRLBanco237")] = [] { return std::make_unique<TRLBanco237>(); };
    }
};

// Built on first use (a static registrar object in a static library may never be linked in).
TRegistroBancos &RegistroBancos()
{
    static TRegistroBancos registro;
    return registro;
}

// Gives nullptr for an unknown name and leaves the error to the caller, as RegrasDoBanco and
// TRLBanco::Nome use different messages.
std::unique_ptr<TRLRegrasBanco> CriarClasse(QStringView nomeClasse)
{
    TRegistroBancos &registro = RegistroBancos();
    TRLFabricaRegrasBanco fabrica;
    {
        QMutexLocker trava(&registro.Trava);
        const auto encontrada = registro.Fabricas.find(nomeClasse);
        if (encontrada == registro.Fabricas.end())
            return nullptr;
        // The factory is copied under the lock and called after its release. A factory that itself
        // registers or creates a class would otherwise deadlock on the non-recursive mutex, and a
        // replacement made meanwhile cannot destroy the function being run.
        fabrica = encontrada->second;
    }
    return fabrica();
}

// The three-digit code of the title's bank, as CodigoBancoDoTitulo, written at codigo.
void EscreverCodigoBanco(const TRLBTitulo &titulo, QChar *codigo)
{
    // Writes exactly three characters and no terminator: "1" gives "001", an empty code "000", and
    // a longer one keeps its last three.
    EscreverCampos(codigo, {Numerico(titulo.Cedente.ContaBancaria.Banco.Codigo(), 3)});
}

std::unique_ptr<TRLRegrasBanco> RegrasDoBanco(QStringView codigoBanco)
{
    // Eight characters of prefix and room for eight of code, so "237" becomes the 11-character
    // view "TRLBanco237" without an allocation.
    QChar nome[16] = {u'T', u'R', u'L', u'B', u'a', u'n', u'c', u'o'};
    // The clamp keeps the copy inside the buffer even for a longer code, which then takes the
    // allocating branch with its full text.
    const qsizetype tamanho = std::min<qsizetype>(codigoBanco.size(), 8);
    std::copy_n(codigoBanco.data(), tamanho, nome + 8);
    auto regras = codigoBanco.size() <= 8 ? CriarClasse(QStringView(nome, 8 + tamanho))
                                          : CriarClasse(QStringLiteral("TRLBanco") + codigoBanco.toString());
    if (!regras)
        throw ERLBoleto(
            QStringLiteral("Os boletos para o banco %1 não estão disponíveis").arg(codigoBanco));
    return regras;
}

} // namespace

QString CodigoBancoDoTitulo(const TRLBTitulo &titulo)
{
    return CampoNumerico(titulo.Cedente.ContaBancaria.Banco.Codigo(), 3);
}

std::unique_ptr<TRLRegrasBanco> RegrasBancoDoTitulo(const TRLBTitulo &titulo)
{
    QChar banco[3];
    EscreverCodigoBanco(titulo, banco);
    return RegrasDoBanco(QStringView(banco, 3));
}

std::optional<QString> TRLRegrasBanco::GetCampoLivreCodigoBarra(const TRLBTitulo &titulo) const
{
    // The text starts uninitialised, so a rules class that answers true must have written the full
    // 25 characters. On false the buffer is dropped unread.
    QString campo(TamanhoCampoLivre, Qt::Uninitialized);
    if (!EscreverCampoLivreCodigoBarra(titulo, campo.data()))
        return std::nullopt;
    return campo;
}

namespace {

// Whole cents of the title's value, ten digits.
void EscreverCampoValor(char16_t *saida, TRLMoeda valor)
{
    // The value has four decimals, so adding 50 before dividing rounds half a cent up: 1234550
    // (123.4550) becomes 12346 cents.
    const TRLMoeda centavos = (valor + 50) / 100;
    // The sign is tested on the original value, not on the cents: -30 would round to 0 and pass
    // for a valid amount.
    if (valor < 0 || centavos > 9999999999LL)
        throw ERLBoleto(QStringLiteral("O valor do documento %1 não cabe no código de barras "
                                       "(de 0,00 a 99.999.999,99).")
                            .arg(ValorMonetario::FormatarCentavos(valor / 100)));
    Tarvik::DigitFields::WriteZeroPadded(saida, 10, uint64_t(centavos));
}

// FormatarCampo of a text of ASCII characters, which upper-casing never lengthens, written
// character by character at saida.
void FormatarCampoAscii(QChar *saida, QStringView texto, int tamanho, bool alinharEsquerda, QChar enchimento)
{
    // Changes ASCII letters only, one character for one, so the field width worked out below stays
    // right.
    const auto maiuscula = [](QChar c) {
        return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 'a' + 'A') : c;
    };
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    // Trimming drops everything up to the blank, control characters such as tabs and line breaks
    // included.
    while (inicio < fim && texto[inicio] <= QLatin1Char(' '))
        ++inicio;
    while (fim > inicio && texto[fim - 1] <= QLatin1Char(' '))
        --fim;
    const qsizetype tamanhoTexto = fim - inicio;
    // Positive means characters to fill, negative means characters to cut. With width 3,
    // right-aligned "7" gives 2 and becomes "007" with zero fill; "12345" gives -2 and starts at
    // index 2, leaving "345".
    const qsizetype falta = tamanho - tamanhoTexto;
    // The characters kept: the first ones, or the last ones, of the trimmed text.
    if (falta < 0 && !alinharEsquerda)
        inicio = fim - tamanho;
    const qsizetype copiados = falta > 0 ? tamanhoTexto : tamanho;
    const qsizetype primeiro = falta > 0 && !alinharEsquerda ? falta : 0;
    const QChar preenchimento = maiuscula(enchimento);
    // The whole width is filled first and the text laid over it, so left and right alignment
    // differ only in primeiro.
    for (qsizetype i = 0; i < tamanho; ++i)
        saida[i] = preenchimento;
    for (qsizetype i = 0; i < copiados; ++i) {
        const QChar c = maiuscula(texto[inicio + i]);
        // A character outside the layout set becomes a blank instead of being removed, which keeps
        // the later ones in their columns.
        saida[primeiro + i] = CaracterDoLeiaute(c) ? c : QLatin1Char(' ');
    }
}

// The fill character of a field: a digit or an ASCII letter, otherwise a blank.
QChar Enchimento(QChar preenchimento)
{
    return DigitoAscii(preenchimento) || LetraAscii(preenchimento) ? preenchimento : QLatin1Char(' ');
}

bool SoAscii(QStringView texto)
{
    for (const QChar c : texto)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// ---- Interleaved 2 of 5 image: pixels of the boleto's picture ----

constexpr int AlturaBarras = 50;
constexpr int LarguraEstreita = 1;
constexpr int LarguraLarga = 3;

} // namespace

// ---- Field helpers and check digits ----

int ConverterInteiro(const QString &texto)
{
    bool ok = false;
    const int valor = texto.toInt(&ok);
    // Fails for empty text, for text that is no number and for a number outside the range of int.
    if (!ok)
        ErroConversao(texto);
    return valor;
}

QString JuntarCampos(std::initializer_list<TCampoFixo> campos)
{
    qsizetype tamanho = 0;
    // Negative widths count as zero because EscreverCampos skips them; both must agree or the text
    // would keep uninitialised characters or be overrun.
    for (const TCampoFixo &campo : campos)
        tamanho += std::max(campo.Tamanho, 0);
    QString texto(tamanho, Qt::Uninitialized);
    EscreverCampos(texto.data(), campos);
    return texto;
}

void EscreverCampos(QChar *saida, std::initializer_list<TCampoFixo> campos)
{
    for (const TCampoFixo &campo : campos) {
        if (campo.Tamanho <= 0)
            continue;
        // ASCII text is written in place. Other text can change length when upper-cased ("ß"
        // becomes "SS"), so it goes through FormatarCampo, which still returns exactly Tamanho
        // characters.
        if (SoAscii(campo.Texto)) {
            FormatarCampoAscii(saida, campo.Texto, campo.Tamanho, campo.AlinharEsquerda,
                               Enchimento(campo.Preenchimento));
        } else {
            const QString formatado =
                FormatarCampo(campo.Texto.toString(), campo.Tamanho, campo.AlinharEsquerda, campo.Preenchimento);
            std::copy(formatado.begin(), formatado.end(), saida);
        }
        saida += campo.Tamanho;
    }
}

QString TextoDoCodigo(const std::map<int, QString> &tabela, const QString &codigo)
{
    // Blanks have to be caught before the conversion, which would throw on them. Because the key
    // is a number, "02" and "2" reach the same row.
    if (codigo == QLatin1String("  "))
        return QString();
    const auto linha = tabela.find(ConverterInteiro(codigo));
    return linha == tabela.end() ? QString() : linha->second;
}

int FatorVencimento(const QDate &vencimento)
{
    static const QDate DataBase(1997, 10, 7);
    if (!vencimento.isValid())
        throw ERLBoleto(QStringLiteral("O título não tem data de vencimento."));
    // Counts from 0 on the base date itself; 03/07/2000 gives 1000.
    int64_t dias = DataBase.daysTo(vencimento);
    if (dias < 0)
        throw ERLBoleto(QStringLiteral("A data de vencimento %1 é anterior a 07/10/1997 e não "
                                       "tem fator de vencimento.")
                            .arg(vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
    // The four-digit factor ran out on 21/02/2025 (9999); it restarts at 1000 the next day.
    if (dias > 9999)
        dias = 1000 + (dias - 10000) % 9000;
    // The result lies between 0 and 9999. Day 10000 (22/02/2025) gives 1000, day 18999 gives 9999
    // and day 19000 gives 1000 again, so a factor alone does not identify one date.
    return int(dias);
}

// Not zero-padded: dates in the first 1000 days give fewer than four digits. MontarCodigoBarras
// pads the number itself.
QString CalcularFatorVencimento(const QDate &vencimento) { return QString::number(FatorVencimento(vencimento)); }

int DigitoModulo10(QStringView digitos)
{
    ExigirDigitos(digitos);
    return Tarvik::DigitFields::Modulo10(Caracteres(digitos), digitos.size());
}

QString CalcularModulo10(const QString &digitos) { return QString::number(DigitoModulo10(digitos)); }

int DigitoModulo11(QStringView digitos, int base, bool resto)
{
    ExigirDigitos(digitos);
    const int soma = Tarvik::DigitFields::Modulo11Sum(Caracteres(digitos), digitos.size(), base);
    // The remainder runs from 0 to 10 and the complement from 1 to 11. For "237" in base 9 the sum
    // is 7*2 + 3*3 + 2*4 = 31, the remainder 9 and the digit 2.
    int digito = resto ? soma % 11 : 11 - soma % 11;
    // Without this, remainders 0 and 1 would give the two-character digits 11 and 10. Callers with
    // base 2 or 7 must be ready for them.
    if (digito > 9 && base != 2 && base != 7)
        digito = 0;
    return digito;
}

QString CalcularModulo11(const QString &digitos, int base, bool resto)
{
    return QString::number(DigitoModulo11(digitos, base, resto));
}

QString FormatarCampo(const QString &texto, int tamanho, bool alinharEsquerda, QChar preenchimento)
{
    const QChar enchimento = Enchimento(preenchimento);
    // The short path gives the same field as the steps below for ASCII text; a change to one has
    // to be made in the other, since EscreverCampos also chooses between them.
    if (tamanho > 0 && SoAscii(texto)) {
        QString campo(tamanho, Qt::Uninitialized);
        FormatarCampoAscii(campo.data(), texto, tamanho, alinharEsquerda, enchimento);
        return campo;
    }

    // Upper-casing comes before the accent table, which knows capitals only: "ã" becomes "Ã"
    // (0xC3) and then "A".
    QString campo = texto.toUpper();
    int inicio = 0;
    int fim = campo.size();
    while (inicio < fim && campo[inicio] <= QLatin1Char(' '))
        ++inicio;
    while (fim > inicio && campo[fim - 1] <= QLatin1Char(' '))
        --fim;
    // Trimming precedes the replacement below, so an edge character that turns into a blank there,
    // such as a no-break space, still takes up a column.
    campo = campo.mid(inicio, fim - inicio);

    for (QChar &c : campo) {
        if (CaracterDoLeiaute(c))
            continue;
        // Works on single precomposed Latin-1 letters. An accent stored as a separate combining
        // character turns into a blank of its own after its letter.
        const ushort u = c.unicode();
        if (u >= 0xC0 && u <= 0xC4)
            c = QLatin1Char('A');
        else if (u == 0xC7)
            c = QLatin1Char('C');
        else if (u >= 0xC8 && u <= 0xCB)
            c = QLatin1Char('E');
        else if (u >= 0xCC && u <= 0xCF)
            c = QLatin1Char('I');
        else if (u == 0xD1)
            c = QLatin1Char('N');
        else if (u >= 0xD2 && u <= 0xD6)
            c = QLatin1Char('O');
        else if (u >= 0xD9 && u <= 0xDC)
            c = QLatin1Char('U');
        else
            c = QLatin1Char(' ');
    }

    if (tamanho <= 0)
        return QString();
    const int falta = tamanho - static_cast<int>(campo.size());
    if (alinharEsquerda)
        campo = falta > 0 ? campo + QString(falta, enchimento) : campo.left(tamanho);
    else
        campo = falta > 0 ? QString(falta, enchimento) + campo : campo.right(tamanho);
    // The text is already in capitals by now; this raises a lower-case fill letter, as
    // FormatarCampoAscii does with its own.
    return campo.toUpper();
}

QString AplicarMascara(const QString &mascara, const QString &texto)
{
    // Sections: the mask proper, whether literals are saved with the text, the blank character.
    const QStringList secoes = mascara.split(QLatin1Char(';'));
    const QString &modelo = secoes.value(0);
    // Only an exact "0" says that the text comes without literals; a missing section or another
    // value means it holds them.
    const bool textoComLiterais = secoes.size() < 2 || secoes[1] != QLatin1String("0");
    const QChar branco = QLatin1Char(' ');
    // These characters are equal here: each just takes the next character of the text, with no
    // check that it is a digit or a letter.
    static const QString Posicoes = QStringLiteral("09#LlAaCc");

    // (is a position for the text, literal character) in mask order.
    std::vector<std::pair<bool, QChar>> elementos;
    bool inverso = false;
    for (int i = 0; i < modelo.size(); ++i) {
        // A backslash at the very end of the mask has nothing to escape and is kept as a literal.
        const QChar c = modelo[i];
        if (c == QLatin1Char('!'))
            inverso = true;
        else if (c == QLatin1Char('>') || c == QLatin1Char('<'))
            continue;
        else if (c == QLatin1Char('\\') && i + 1 < modelo.size())
            elementos.emplace_back(false, modelo[++i]);
        else
            elementos.emplace_back(Posicoes.contains(c), c);
    }

    QString caracteres = texto;
    if (textoComLiterais) {
        // Keep only what falls on the positions for the text.
        QString soTexto;
        // A literal is skipped in the text only where it really stands there. With the mask
        // "00-00", both "12-34" and "1234" come out as "1234".
        int t = 0;
        for (const auto &[posicao, literal] : elementos) {
            if (t >= caracteres.size())
                break;
            if (posicao)
                soTexto += caracteres[t++];
            else if (caracteres[t] == literal)
                ++t;
        }
        caracteres = soTexto;
    }

    int posicoes = 0;
    for (const auto &elemento : elementos)
        posicoes += elemento.first ? 1 : 0;
    const int faltam = std::max(0, posicoes - static_cast<int>(caracteres.size()));
    // Leaves exactly as many characters as there are positions, so the indexing below cannot run
    // past the end. For four positions, "12" becomes "  12" with "!" and "12  " without; text that
    // is too long loses its start or its end respectively.
    caracteres = inverso ? QString(faltam, branco) + caracteres.right(posicoes)
                         : caracteres.left(posicoes) + QString(faltam, branco);

    QString resultado;
    int t = 0;
    for (const auto &[posicao, literal] : elementos)
        resultado += posicao ? caracteres[t++] : literal;
    return resultado;
}

// ---- Records ----

void TRLBanco::SetCodigo(const QString &codigo)
{
    // Padding turns an empty code into "000", so that value is taken as no code and cleared;
    // Digito relies on the empty text.
    FCodigo = CampoNumerico(codigo, 3);
    if (FCodigo == QLatin1String("000"))
        FCodigo.clear();
}

QString TRLBanco::Digito() const
{
    return FCodigo.isEmpty() ? QString() : CalcularModulo11(FCodigo, 9, false);
}

QString TRLBanco::Nome()
{
    const QString codigo = CampoNumerico(FCodigo, 3);
    const auto regras = CriarClasseBanco(QStringLiteral("TRLBanco") + codigo);
    if (!regras)
        throw ERLBoleto(QStringLiteral("O banco %1 não está disponível").arg(codigo));
    // Stored before the name is checked, so the logo index changes even when the bank gives no
    // name and the call throws. This assignment is why the method is not const.
    FImagemBanco = regras->GetImagem();
    const auto nome = regras->GetNomeBanco();
    if (!nome)
        throw ERLBoleto(QStringLiteral("O nome do banco %1 não está disponível").arg(codigo));
    return *nome;
}

void TRLContaBancaria::Assign(const TRLContaBancaria &origem)
{
    // Copies the bank's code only; the logo index of the destination stays as it was until Nome is
    // called on it.
    Banco.Assign(origem.Banco);
    CodigoAgencia = origem.CodigoAgencia;
    DigitoAgencia = origem.DigitoAgencia;
    NumeroConta = origem.NumeroConta;
    DigitoConta = origem.DigitoConta;
    Convenio = origem.Convenio;
    NomeCliente = origem.NomeCliente;
    ContasRateioCred = origem.ContasRateioCred;
    TipoRateioCred = origem.TipoRateioCred;
}

void TrlPessoa::Assign(const TrlPessoa &origem)
{
    TipoInscricao = origem.TipoInscricao;
    NumeroCPFCGC = origem.NumeroCPFCGC;
    Nome = origem.Nome;
    DDD = origem.DDD;
    Telefone = origem.Telefone;
    Endereco.Assign(origem.Endereco);
    ContaBancaria.Assign(origem.ContaBancaria);
}

void TrlCedente::Assign(const TrlCedente &origem)
{
    // The qualified call copies the shared part, as this Assign hides the one of the base; a field
    // added to TrlCedente must be added below.
    TrlPessoa::Assign(origem);
    CodigoCedente = origem.CodigoCedente;
    DigitoCodigoCedente = origem.DigitoCodigoCedente;
    NrContratoCaucao = origem.NrContratoCaucao;
}

// ---- Bar code holder ----

QString TRLCobCodBar::MontarLinhaDigitavel(QStringView separador) const
{
    // Positions in the 44 digits: 0-2 bank, 3 currency, 4 general check digit, 5-8 factor, 9-18
    // value, 19-43 free field.
    const QStringView c = fCodigo;
    // The five groups written in place: digits and their modulo-10 digit with a dot after the
    // fifth character of the whole, the general check digit, factor and value.
    QChar grupos[5][16];
    qsizetype tamanhos[5] = {};
    // Adds the field's own check digit and optional dot. "0019" and "05009" join to 001905009,
    // whose modulo-10 digit is 5, giving "00190.50095". The largest field needs 10 digits, a check
    // digit and a dot, which fits the 16 characters of a group.
    const auto campo = [&](int grupo, std::initializer_list<QStringView> partes, bool comPonto) {
        QChar digitos[10];
        qsizetype tamanho = 0;
        for (const QStringView parte : partes) {
            std::copy_n(parte.data(), parte.size(), digitos + tamanho);
            tamanho += parte.size();
        }
        const QStringView todos(digitos, tamanho);
        // Throws on a character that is no digit, so a malformed code yields an error and not a
        // wrong line.
        const QChar digito(u'0' + DigitoModulo10(todos));
        QChar *saida = grupos[grupo];
        if (comPonto && tamanho + 1 > 5) {
            saida = std::copy_n(digitos, 5, saida);
            *saida++ = u'.';
            saida = std::copy_n(digitos + 5, tamanho - 5, saida);
            *saida++ = digito;
        } else {
            saida = std::copy_n(digitos, tamanho, saida);
            *saida++ = digito;
            if (comPonto)
                *saida++ = u'.';
        }
        tamanhos[grupo] = saida - grupos[grupo];
    };
    // The 25 digits of the free field are spread over the first three groups as 5, 10 and 10; bank
    // and currency lead the first.
    campo(0, {c.mid(0, 4), c.mid(19, 5)}, true);
    campo(1, {c.mid(24, 10)}, true);
    campo(2, {c.mid(34, 10)}, FTamanhoNossoNumero != 17);
    // The general check digit and the 14 digits of factor and value go in as they are, without a
    // digit of their own or a dot.
    const QStringView restantes[] = {c.mid(4, 1), c.mid(5, 14)};
    for (int grupo = 3; grupo < 5; ++grupo) {
        std::copy_n(restantes[grupo - 3].data(), restantes[grupo - 3].size(), grupos[grupo]);
        tamanhos[grupo] = restantes[grupo - 3].size();
    }

    // For a full code the groups take 11 + 12 + 12 + 1 + 14 = 50 characters, and four
    // one-character separators make 54.
    qsizetype tamanho = 4 * separador.size();
    for (const qsizetype t : tamanhos)
        tamanho += t;
    QString linha(tamanho, Qt::Uninitialized);
    QChar *saida = linha.data();
    for (int grupo = 0; grupo < 5; ++grupo) {
        if (grupo > 0)
            saida = std::copy_n(separador.data(), separador.size(), saida);
        saida = std::copy_n(grupos[grupo], tamanhos[grupo], saida);
    }
    return linha;
}

QString TRLCobCodBar::MontarPadraoBarras() const { return Tarvik::Interleaved2of5Pattern(fCodigo); }

QImage TRLCobCodBar::MontarImagem() const
{
    // A pattern of "Erro" is passed on unchanged, so a code with non-digits shows up in the
    // picture and does not throw here.
    return Tarvik::Interleaved2of5Image(MontarPadraoBarras(), AlturaBarras, LarguraEstreita, LarguraLarga);
}

// ---- Title ----

void TRLBTitulo::Assign(const TRLBTitulo &origem)
{
    if (&origem == this)
        return;
    // The memberwise copy below overwrites everything, so what must survive is set aside first. A
    // new member is copied automatically; one that should stay with this title has to be saved
    // here and restored after.
    const QString versao = Versao;
    const TrlCedente cedente = Cedente;
    const TrlPessoa sacadorAvalista = SacadorAvalista;
    const TrlPessoa sacado = Sacado;
    const std::shared_ptr<TLayoutBoleto> layout = FLayoutBoleto;
    *this = origem;
    Versao = versao;
    FLayoutBoleto = layout;
    // The parties keep what their own Assign does not copy.
    Cedente = cedente;
    // Restoring the old party and then assigning over it leaves its SacadorAvalista text and its
    // bank's logo index untouched.
    Cedente.Assign(origem.Cedente);
    SacadorAvalista = sacadorAvalista;
    SacadorAvalista.Assign(origem.SacadorAvalista);
    Sacado = sacado;
    Sacado.Assign(origem.Sacado);
}

std::unique_ptr<TRLCobCodBar> TRLBTitulo::MontarCodigoBarras() const
{
    // Bank and currency, factor and value, the free field; the general check digit after the
    // fourth character.
    QChar corpo[43];
    // The 43 characters without the check digit: 0-2 bank, 3 currency, 4-7 factor, 8-17 value,
    // 18-42 free field. The view banco stays valid because nothing later writes to the first
    // three.
    EscreverCodigoBanco(*this, corpo);
    const QStringView banco(corpo, 3);
    const auto regras = RegrasDoBanco(banco);
    // The bank is settled before date and value are looked at, so a title with several problems
    // reports the missing bank support first.
    if (!regras->EscreverCampoLivreCodigoBarra(*this, corpo + 18))
        throw ERLBoleto(QStringLiteral("A geração de código de barras para títulos do banco %1 "
                                       "não está disponível")
                            .arg(banco));
    corpo[3] = u'9';
    Tarvik::DigitFields::WriteZeroPadded(reinterpret_cast<char16_t *>(corpo + 4), 4,
                                         uint64_t(FatorVencimento(DataVencimento)));
    EscreverCampoValor(reinterpret_cast<char16_t *>(corpo + 8), ValorDocumento);
    // Runs over the finished 43 characters, so it must come last; it also refuses a free field in
    // which the bank wrote anything but digits.
    int digito = DigitoModulo11(QStringView(corpo, 43), 9, false);
    // The general check digit is never 0: a complement of 10 or 11 arrives here as 0 and becomes
    // 1.
    if (digito == 0)
        digito = 1;
    // Inserting the digit at position 4 moves the rest one place on, so the free field that began
    // at 18 begins at 19.
    QString codigo(44, Qt::Uninitialized);
    QChar *saida = std::copy_n(corpo, 4, codigo.data());
    *saida++ = QChar(u'0' + digito);
    std::copy_n(corpo + 4, 39, saida);
    return std::make_unique<TRLCobCodBar>(codigo);
}

QString TRLBTitulo::ObterDigitoNossoNumero() const
{
    const QString banco = CodigoBancoDoTitulo(*this);
    const auto digito = RegrasDoBanco(banco)->CalcularDigitoNossoNumero(*this);
    // Tests whether the bank answered at all; an empty text is a valid answer and is returned.
    if (!digito)
        throw ERLBoleto(QStringLiteral("O cálculo do dígito do nosso número para o banco %1 não "
                                       "está disponível")
                            .arg(banco));
    return *digito;
}

// ---- Title list ----

int TRLTituloList::Add(const TRLBTitulo &titulo)
{
    // The copy is a plain TRLBTitulo even when the argument is of a derived class; to keep the
    // derived type, hand the object over through Insert. Versao and the print layout start fresh
    // in the copy.
    auto copia = std::make_unique<TRLBTitulo>();
    copia->Assign(titulo);
    FItens.push_back(std::move(copia));
    return Count() - 1;
}

void TRLTituloList::Insert(int indice, std::unique_ptr<TRLBTitulo> titulo)
{
    // An index equal to Count() is allowed and appends. The list owns the title from the call on,
    // so a refused one is destroyed when the exception leaves.
    if (indice < 0 || indice > Count())
        throw ERLBoleto(QStringLiteral("Índice de título fora da lista: %1").arg(indice));
    FItens.insert(FItens.begin() + indice, std::move(titulo));
}

void TRLTituloList::SetItem(int indice, std::unique_ptr<TRLBTitulo> titulo)
{
    // An index out of range raises std::out_of_range from at(), not ERLBoleto. The replaced title
    // is destroyed, which ends references obtained from GetItem.
    FItens.at(indice) = std::move(titulo);
}

int TRLTituloList::IndexOf(const TRLBTitulo *titulo) const
{
    // Compares addresses, not contents: the title passed to Add is not found, since the list holds
    // a copy of it.
    for (int i = 0; i < Count(); ++i)
        if (FItens[i].get() == titulo)
            return i;
    return -1;
}

int TRLTituloList::Remove(const TRLBTitulo *titulo)
{
    const int indice = IndexOf(titulo);
    // Destroys the title, so the caller's pointer must not be used afterwards, and later titles
    // move down one index.
    if (indice >= 0)
        FItens.erase(FItens.begin() + indice);
    return indice;
}

// ---- Bank rules registry ----

void RegistrarClasseBanco(const QString &nomeClasse, TRLFabricaRegrasBanco fabrica)
{
    TRegistroBancos &registro = RegistroBancos();
    QMutexLocker trava(&registro.Trava);
    // Replacing a factory affects later creations only; rules objects already handed out belong to
    // their callers.
    registro.Fabricas[nomeClasse] = std::move(fabrica);
}

std::unique_ptr<TRLRegrasBanco> CriarClasseBanco(const QString &nomeClasse)
{
    return CriarClasse(nomeClasse);
}
