/*
 * Looks a bank up through the DAO in either direction, by key or by code; the overloads without a
 * DAO create one for the single call and delegate.
 */
#include "UFuncoesBanco.h"

#include "Entidades.Klv.h"

#include "Tarvik.Persistence.DAO.h"

using namespace Tarvik;

QString TFuncoesBanco::CodigoFebraban(IDAO<> &ADAO, int32_t AIdBanco)
{
    // The cast is unchecked, so the type asked for and the cast must name the same entity.
    const auto banco = std::static_pointer_cast<TBanco>(ADAO.Find(typeid(TBanco), QVariant(AIdBanco)));
    return banco ? banco->Codigo : QString();
}

QString TFuncoesBanco::CodigoFebraban(int32_t AIdBanco)
{
    TGenericDAO<TBanco> bancos;
    return CodigoFebraban(bancos, AIdBanco);
}

int32_t TFuncoesBanco::IdBanco(IDAO<> &ADAO, const QString &ACodigoFebraban)
{
    const auto banco = std::static_pointer_cast<TBanco>(
        ADAO.CreateCriteria(typeid(TBanco)).Add(TExpression::Eq(QStringLiteral("Codigo"), ACodigoFebraban)).UniqueResult());
    return banco ? banco->IdBanco : 0;
}

int32_t TFuncoesBanco::IdBanco(const QString &ACodigoFebraban)
{
    TGenericDAO<TBanco> bancos;
    return IdBanco(bancos, ACodigoFebraban);
}
