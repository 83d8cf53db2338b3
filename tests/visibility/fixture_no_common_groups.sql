-- No groups owned by SYST00000001 and no user without a name: a user may see
-- nothing, and a name may match nobody.
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('U6UJ9A000101', 'zquinn', 'Quinn', 'Zoe'),
  ('U6UJ9A000102', 'areyes', 'Reyes', 'Ana')
GO
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES
  ('U6UJ9A000101', 'ZQUINN', 'N'),
  ('U6UJ9A000102', 'AREYES', 'N')
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid, basedon, createdate) VALUES
  ('PG0000000101', 8, 'Account', 'Quinn Accounts', 'U6UJ9A000101', NULL, '2015-05-05T15:05:05'),
  ('PG0000000102', 8, 'Ticket', 'Reyes Tickets', 'U6UJ9A000102', NULL, NULL),
  ('PG0000000103', 12, 'Contact', 'Reyes Lookup', 'U6UJ9A000102', NULL, NULL)
GO
