"""What the Wine tests expect of the unconfigured exe, in one table: its
French texts as the Windows-1252 bytes it shows, and the registry keys and
values it removes, as `wine reg` names them (the 32-bit view)."""

ERROR_TITLE = b"Erreur !!!"
ERROR_TEXT = b"Programme non supprim\xe9"
CONFIRM_TITLE = b"Confirmez la suppression de fichier"
CONFIRM_TEXT = b"Etes-vous s\xfbr de supprimer compl\xe8tement %s et tous ses composants ?"
RIGHTS_TITLE = b"Erreur !!!"
RIGHTS_TEXT = (b"Ce programme a \xe9t\xe9 install\xe9 \xe0 partir d'un compte administrateur. "
               b"Vous devez vous connecter \xe0 l'aide d'un compte ayant les m\xeames droits "
               b"pour le d\xe9sinstaller.")
LEFTOVER_TITLE = b"Tous les fichiers n'ont pas \xe9t\xe9 supprim\xe9s"
LEFTOVER_TEXT = (b"Tous les fichiers associ\xe9s \xe0 ce programme n'ont pas pu \xeatre "
                 b"supprim\xe9s. Consultez le dossier '%s' pour trouver la liste des fichiers "
                 b"ajout\xe9s apr\xe8s l'installation.")
CLOSING_TITLE = b"Programme supprim\xe9"
CLOSING_TEXT = b"Le programme a \xe9t\xe9 supprim\xe9."

UNINSTALL = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
VENDOR = "HKCU\\Software\\Quevarin"
PRODUCT = "HKCU\\Software\\Quevarin\\Brumalis"
ENTRY_VALUES = ("DisplayName", "UninstallString", "InstallLocation", "DisplayIcon",
                "Publisher", "VersionMajor", "VersionMinor")
SETTINGS_VALUES = ("Son", "Minutage", "Redimensionner")

# The exit codes of a configured exe.
EXIT_REMOVED = 0
EXIT_FILES_IN_USE = 32
EXIT_LEFTOVERS = 145
EXIT_ANSWERED_NO = 1602
EXIT_CANNOT_RUN = 1603
EXIT_RIGHTS_REFUSED = 1730
