#include "RLBLayout.h"

#include "UFuncoes.h"
#include "UValorMonetario.h"

#include <QSet>
#include <stdexcept>

// ---- Tables ----

TRLLayoutRegistro::TRLLayoutRegistro(QString nome, int tamanho, std::vector<TRLCampoLayout> campos)
    : FNome(std::move(nome)), FTamanho(tamanho), FCampos(std::move(campos))
{
    int proxima = 1;
    QSet<QString> nomes;
    for (const TRLCampoLayout &campo : FCampos) {
        if (campo.Inicio != proxima || campo.Fim < campo.Inicio || nomes.contains(campo.Nome))
            throw std::logic_error(QStringLiteral("Leiaute %1: campo %2 (%3 a %4) fora de ordem ou repetido")
                                       .arg(FNome, campo.Nome)
                                       .arg(campo.Inicio)
                                       .arg(campo.Fim)
                                       .toStdString());
        nomes << campo.Nome;
        proxima = campo.Fim + 1;
    }
    if (proxima != FTamanho + 1)
        throw std::logic_error(QStringLiteral("Leiaute %1: os campos cobrem %2 de %3 posições")
                                   .arg(FNome)
                                   .arg(proxima - 1)
                                   .arg(FTamanho)
                                   .toStdString());
}

const TRLCampoLayout &TRLLayoutRegistro::Campo(const QString &nome) const
{
    for (const TRLCampoLayout &campo : FCampos)
        if (campo.Nome == nome)
            return campo;
    throw std::logic_error(
        QStringLiteral("Leiaute %1 não tem o campo %2").arg(FNome, nome).toStdString());
}

// ---- Writing ----

TRLRegistroRemessa::TRLRegistroRemessa(const TRLLayoutRegistro &layout) : FLayout(layout)
{
    for (const TRLCampoLayout &campo : layout.Campos())
        FLinha += QString(campo.Tamanho(), campo.Tipo == TTipoCampoLayout::Numerico
                                               ? QLatin1Char('0')
                                               : QLatin1Char(' '));
}

const TRLCampoLayout &TRLRegistroRemessa::CampoDoTipo(const QString &nome, TTipoCampoLayout tipo) const
{
    const TRLCampoLayout &campo = FLayout.Campo(nome);
    if (campo.Tipo != tipo)
        throw std::logic_error(QStringLiteral("Leiaute %1: o campo %2 é de outro tipo")
                                   .arg(FLayout.Nome(), nome)
                                   .toStdString());
    return campo;
}

void TRLRegistroRemessa::Colocar(const TRLCampoLayout &campo, const QString &conteudo)
{
    FLinha.replace(campo.Inicio - 1, campo.Tamanho(), conteudo);
}

void TRLRegistroRemessa::Recusar(const TRLCampoLayout &campo, const QString &motivo) const
{
    throw ERLBoleto(QStringLiteral("Remessa, %1, campo %2 (posições %3 a %4): %5")
                        .arg(FLayout.Nome(), campo.Nome)
                        .arg(campo.Inicio)
                        .arg(campo.Fim)
                        .arg(motivo));
}

TRLRegistroRemessa &TRLRegistroRemessa::Numero(const QString &nome, const QString &digitos)
{
    const TRLCampoLayout &campo = CampoDoTipo(nome, TTipoCampoLayout::Numerico);
    QString texto = digitos.trimmed();
    if (!TFuncoes::temSomenteNumeros(texto))
        Recusar(campo, QStringLiteral("'%1' não é um número").arg(digitos));
    while (texto.size() > campo.Tamanho() && texto.startsWith(QLatin1Char('0')))
        texto.remove(0, 1);
    if (texto.size() > campo.Tamanho())
        Recusar(campo, QStringLiteral("'%1' não cabe em %2 dígitos").arg(digitos).arg(campo.Tamanho()));
    Colocar(campo, texto.rightJustified(campo.Tamanho(), QLatin1Char('0')));
    return *this;
}

TRLRegistroRemessa &TRLRegistroRemessa::Numero(const QString &campo, int64_t numero)
{
    if (numero < 0)
        Recusar(FLayout.Campo(campo), QStringLiteral("%1 é negativo").arg(numero));
    return Numero(campo, QString::number(numero));
}

TRLRegistroRemessa &TRLRegistroRemessa::Centavos(const QString &nome, TRLMoeda valor)
{
    const TRLCampoLayout &campo = CampoDoTipo(nome, TTipoCampoLayout::Numerico);
    const auto centavos =
        ValorMonetario::ArredondarEscalado(static_cast<double>(valor) / 10000.0, 2);
    const QString valorTexto = QString::number(static_cast<double>(valor) / 10000.0, 'f', 2);
    if (!centavos || *centavos < 0)
        Recusar(campo, QStringLiteral("o valor %1 não pode ser enviado").arg(valorTexto));
    const QString digitos = QString::number(*centavos);
    if (digitos.size() > campo.Tamanho())
        Recusar(campo, QStringLiteral("o valor %1 não cabe em %2 dígitos").arg(valorTexto).arg(campo.Tamanho()));
    Colocar(campo, digitos.rightJustified(campo.Tamanho(), QLatin1Char('0')));
    return *this;
}

TRLRegistroRemessa &TRLRegistroRemessa::Data(const QString &nome, const QDate &data)
{
    const TRLCampoLayout &campo = CampoDoTipo(nome, TTipoCampoLayout::Numerico);
    if (campo.Tamanho() != 6 && campo.Tamanho() != 8)
        throw std::logic_error(QStringLiteral("Leiaute %1: o campo %2 não é uma data")
                                   .arg(FLayout.Nome(), nome)
                                   .toStdString());
    if (data.isValid())
        Colocar(campo, data.toString(campo.Tamanho() == 6 ? QStringLiteral("ddMMyy")
                                                          : QStringLiteral("ddMMyyyy")));
    return *this;
}

TRLRegistroRemessa &TRLRegistroRemessa::Texto(const QString &nome, const QString &texto)
{
    const TRLCampoLayout &campo = CampoDoTipo(nome, TTipoCampoLayout::Alfanumerico);
    Colocar(campo, CampoTexto(texto, campo.Tamanho()));
    return *this;
}

TRLRegistroRemessa &TRLRegistroRemessa::TextoInteiro(const QString &nome, const QString &texto)
{
    const TRLCampoLayout &campo = CampoDoTipo(nome, TTipoCampoLayout::Alfanumerico);
    if (texto.trimmed().size() > campo.Tamanho())
        Recusar(campo, QStringLiteral("'%1' tem mais de %2 caracteres").arg(texto).arg(campo.Tamanho()));
    return Texto(nome, texto);
}

// ---- Reading ----

QString TRLRegistroRetorno::Texto(const QString &nome) const
{
    const TRLCampoLayout &campo = FLayout.Campo(nome);
    return FLinha.Texto(campo.Inicio, campo.Fim, campo.Nome);
}

int64_t TRLRegistroRetorno::Inteiro(const QString &nome) const
{
    const TRLCampoLayout &campo = FLayout.Campo(nome);
    return FLinha.Inteiro(campo.Inicio, campo.Fim, campo.Nome);
}

TRLMoeda TRLRegistroRetorno::Centavos(const QString &nome) const
{
    const TRLCampoLayout &campo = FLayout.Campo(nome);
    return FLinha.Centavos(campo.Inicio, campo.Fim, campo.Nome);
}

QDate TRLRegistroRetorno::Data(const QString &nome) const
{
    const TRLCampoLayout &campo = FLayout.Campo(nome);
    return FLinha.Data(campo.Inicio, campo.Inicio + 2, campo.Inicio + 4, campo.Tamanho() - 4,
                       campo.Nome);
}

QDate TRLRegistroRetorno::DataOuNenhuma(const QString &nome) const
{
    const QString texto = Texto(nome);
    if (texto == QString(texto.size(), QLatin1Char('0')))
        return QDate();
    return Data(nome);
}

QDate TRLRegistroRetorno::DataTextoOuNenhuma(const QString &nome) const
{
    const QString texto = Texto(nome);
    if (texto == QString(texto.size(), QLatin1Char('0')))
        return QDate();
    const TRLCampoLayout &campo = FLayout.Campo(nome);
    return FLinha.DataTexto(campo.Inicio, campo.Inicio + 2, campo.Inicio + 4, campo.Nome);
}
