#include "Migration.Messages.h"

namespace {

// The same error as one of ours, owned by the returned pointer.
std::exception_ptr asTarvikException(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Tarvik::Exception &) {
        return error;
    } catch (const std::exception &e) {
        return std::make_exception_ptr(Tarvik::Exception(QString::fromUtf8(e.what())));
    } catch (...) {
        return std::make_exception_ptr(
            Tarvik::Exception(QStringLiteral("Erro desconhecido durante a migração.")));
    }
}

} // namespace

TMessageError::TMessageError(int32_t _Version, std::exception_ptr _Error) : FVersion(_Version)
{
    if (!_Error)
        return;
    FHolder = asTarvikException(_Error);
    // The object behind the holder lives as long as the holder does.
    try {
        std::rethrow_exception(FHolder);
    } catch (const Tarvik::Exception &e) {
        FError = &e;
    }
}
