// The message texts are the exact Windows-1252 bytes the user must see.
#include "uninstall/messages.h"

#include <gtest/gtest.h>

#include "tests/support/cp1252.h"

namespace {

struct MessageCase {
  const char* name;
  const char* bytes;
  size_t size;  // sizeof the array, terminating zero included
  const char* utf8;
};

#define MESSAGE(id, text) {#id, id, sizeof id, text}

const MessageCase kMessages[] = {
    MESSAGE(kErrorText, "Programme non supprimé"),
    MESSAGE(kErrorTitle, "Erreur !!!"),
    MESSAGE(kConfirmFormat, "Etes-vous sûr de supprimer complètement %s et tous ses composants ?"),
    MESSAGE(kConfirmTitle, "Confirmez la suppression de fichier"),
    MESSAGE(kRightsText,
            "Ce programme a été installé à partir d'un compte administrateur. Vous devez vous "
            "connecter à l'aide d'un compte ayant les mêmes droits pour le désinstaller."),
    MESSAGE(kRightsTitle, "Erreur !!!"),
    MESSAGE(kLeftoverFormat,
            "Tous les fichiers associés à ce programme n'ont pas pu être supprimés. Consultez le "
            "dossier '%s' pour trouver la liste des fichiers ajoutés après l'installation."),
    MESSAGE(kLeftoverTitle, "Tous les fichiers n'ont pas été supprimés"),
    MESSAGE(kClosingText, "Le programme a été supprimé."),
    MESSAGE(kClosingTitle, "Programme supprimé"),
};

TEST(Messages, AreExactWindows1252Bytes) {
  for (const MessageCase& m : kMessages) {
    std::string expected = Cp1252(m.utf8);
    // The array holds exactly the text and one zero: no byte was merged into
    // an escape and nothing follows.
    EXPECT_EQ(std::string(m.bytes, m.size - 1), expected) << m.name;
    EXPECT_EQ(m.bytes[m.size - 1], '\0') << m.name;
  }
}

}  // namespace
