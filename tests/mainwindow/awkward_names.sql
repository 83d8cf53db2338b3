-- Names that are hard to query: NULL last name, NULL first name, both NULL,
-- last names with a blank, apostrophes, "[", "%" and "_", two users sharing a
-- name, and a family that differs only in letter case. Every user owns groups
-- of their own, so a group seen under the wrong name shows in the counts.
-- Smith Ann and Van Dyke Ann also see the team F6UJ9A000001. Ann with a
-- NULL last name has a twin whose last name is empty. Gray Gus reaches his
-- team and his own groups only through ids that differ from the rows they
-- meet by a trailing blank or letter case.
INSERT INTO sysdba.userinfo (userid, username, lastname, firstname) VALUES
  ('SYST00000001', 'Admin', 'Administrator', 'System'),
  ('U6UJ9A000001', 'asmith', 'Smith', 'Ann'),
  ('U6UJ9A000002', 'ann', NULL, 'Ann'),
  ('U6UJ9A000003', 'smith', 'Smith', NULL),
  ('U6UJ9A000004', 'nobody', NULL, NULL),
  ('U6UJ9A000005', 'mdesouza', 'De Souza', 'Maria'),
  ('U6UJ9A000006', 'avandyke', 'Van Dyke', 'Ann'),
  ('U6UJ9A000007', 'sobrien', 'O''Brien', 'Sean'),
  ('U6UJ9A000008', 'yndour', 'N''Dour', 'Y''ssou'),
  ('U6UJ9A000009', 'klab', '[Lab]', 'Kit'),
  ('U6UJ9A000010', 'psure', '100%', 'Sure'),
  ('U6UJ9A000011', 'ktest', 'Lab_Test', 'Kit'),
  ('U6UJ9A000012', 'kxtest', 'LabXTest', 'Kit'),
  ('U6UJ9A000013', 'tbrown1', 'Brown', 'Tom'),
  ('U6UJ9A000014', 'tbrown2', 'Brown', 'Tom'),
  ('U6UJ9A000015', 'eann', '', 'Ann'),
  ('U6UJ9A000016 ', 'ggray', 'Gray', 'Gus')
GO
INSERT INTO sysdba.usersecurity (userid, usercode, type) VALUES
  ('U6UJ9A000001', 'ASMITH', 'N'),
  ('U6UJ9A000002', 'ANN', 'R'),
  ('U6UJ9A000003', 'SMITH', 'T'),
  ('U6UJ9A000004', 'NOBODY', 'N'),
  ('U6UJ9A000005', 'MDESOUZA', 'V'),
  ('U6UJ9A000006', 'AVANDYKE', 'P'),
  ('U6UJ9A000007', 'SOBRIEN', 'N'),
  ('U6UJ9A000008', 'YNDOUR', 'C'),
  ('U6UJ9A000009', 'KLAB', 'N'),
  ('U6UJ9A000010', 'PSURE', 'M'),
  ('U6UJ9A000011', 'KTEST', 'N'),
  ('U6UJ9A000012', 'KXTEST', 'N'),
  ('U6UJ9A000013', 'TBROWN1', 'N'),
  ('U6UJ9A000014', 'TBROWN2', 'M'),
  ('U6UJ9A000015', 'EANN', 'N'),
  ('u6uj9a000016', 'GGRAY', 'N')
GO
INSERT INTO sysdba.secrights (accessid, seccodeid) VALUES
  ('U6UJ9A000001', 'F6UJ9A000001'),
  ('U6UJ9A000006', 'F6UJ9A000001'),
  ('u6uj9a000016  ', 'F6UJ9A000002 ')
GO
INSERT INTO sysdba.plugin (pluginid, Type, family, name, userid, basedon, createdate) VALUES
  ('PG0000000001', 8, 'Account', 'All Accounts', 'SYST00000001', NULL, '2004-02-05T14:03:09'),
  ('PG0000000002', 8, 'Contact', 'Team Contacts', 'F6UJ9A000001', NULL, NULL),
  ('PG0000000003', 8, 'Account', 'Smith Accounts', 'U6UJ9A000001', NULL, NULL),
  ('PG0000000004', 8, 'Opportunity', 'Smith Deals', 'U6UJ9A000001', NULL, NULL),
  ('PG0000000005', 8, 'Contact', 'Ann''s Contacts', 'U6UJ9A000002', NULL, NULL),
  ('PG0000000006', 8, 'Opportunity', 'Smith pipeline', 'U6UJ9A000003', NULL, NULL),
  ('PG0000000007', 8, 'Opportunity', 'Unassigned Deals', 'U6UJ9A000004', NULL, NULL),
  ('PG0000000008', 8, 'Account', 'Lisbon Accounts', 'U6UJ9A000005', NULL, NULL),
  ('PG0000000009', 8, 'Account', 'Harbour Accounts', 'U6UJ9A000006', NULL, NULL),
  ('PG0000000010', 8, 'Contact', 'Dutch Contacts', 'U6UJ9A000006', NULL, NULL),
  ('PG0000000011', 8, 'contact', 'Dublin contacts', 'U6UJ9A000007', NULL, NULL),
  ('PG0000000012', 8, 'Contact', 'Dakar Contacts', 'U6UJ9A000008', NULL, NULL),
  ('PG0000000013', 8, 'Contact', '[Lab] Contacts', 'U6UJ9A000009', NULL, NULL),
  ('PG0000000014', 8, 'Opportunity', '100% Deals', 'U6UJ9A000010', NULL, NULL),
  ('PG0000000015', 8, 'Account', 'Test Accounts', 'U6UJ9A000011', NULL, NULL),
  ('PG0000000016', 8, 'Account', 'X Accounts', 'U6UJ9A000012', NULL, NULL),
  ('PG0000000017', 8, 'Contact', 'Hot Leads', 'U6UJ9A000013', NULL, NULL),
  ('PG0000000018', 8, 'Contact', 'Hot Leads', 'U6UJ9A000014', NULL, NULL),
  ('PG0000000019', 8, 'Opportunity', 'Big Deals', 'U6UJ9A000014', NULL, NULL),
  ('PG0000000020', 8, 'Contact', 'Empty Ann''s Contacts', 'U6UJ9A000015', NULL, NULL),
  ('PG0000000021', 8, 'Account', 'Gray Team Accounts', 'f6uj9a000002', NULL, NULL),
  ('PG0000000022', 8, 'Contact', 'Gray''s Contacts', 'U6UJ9A000016', NULL, NULL)
GO
